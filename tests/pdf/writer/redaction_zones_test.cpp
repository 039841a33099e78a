// Zones and removed characters of a page, from its items and characters.
#include <gtest/gtest.h>

#include "writer/redaction_steps.h"

namespace vq::pdf {
namespace {

// Each letter is 6 wide and 10 high with its origin 2 above the bottom of the box. An "a" at (100,
// 700) thus fills 100 to 106 by 700 to 710, with its centre at (103, 705).
PageChar letter(char c, float x, float y) {
  return PageChar{.text = std::string(1, c), .box = records::PageRect{x, y, x + 6, y + 10}, .origin = Point{x, y + 2}};
}
// Has no box or origin of its own, only text and the flag that marks it as not drawn on the page.
PageChar generated(std::string text) { return PageChar{.text = std::move(text), .generated = true}; }

// "ab" on a line at y 700, a generated line break, "cd" at y 680.
std::vector<PageChar> two_lines() {
  // The indexes used below follow from this order: a 0, b 1, the line break 2 and 3, c 4, d 5.
  return {letter('a', 100, 700), letter('b', 106, 700), generated("\r"), generated("\n"), letter('c', 20, 680),
          letter('d', 26, 680)};
}

// The result points into the given vector, which must outlive it and must not grow meanwhile. The
// tests therefore keep their items in a named variable.
std::vector<const records::ReplacementItem*> pointers(const std::vector<records::ReplacementItem>& items) {
  std::vector<const records::ReplacementItem*> out;
  for (const auto& item : items) out.push_back(&item);
  return out;
}

TEST(RedactionZones, ARangeOnTwoLinesAnAreaAndTwoBoxesGiveFiveZonesEachSourceLabelledOnce) {
  records::ReplacementItem item;
  item.start = records::CharIndex{0};
  // The end is exclusive, so 0 to 6 takes in all six characters, the generated line break
  // included.
  item.end = records::CharIndex{6};
  item.area = records::PageRect{10, 10, 50, 40};
  item.boxes = {{200, 200, 260, 212}, {300, 300, 320, 310}};
  item.pseudonym = "[PERSONNE_1]";
  const std::vector<records::ReplacementItem> items{item};
  const auto chars = two_lines();
  const auto zones = page_zones(pointers(items), chars);
  // Each line's rectangle joins its letters, 100 to 106 and 106 to 112 giving 100 to 112, with no
  // margin added yet. The index is that of the line's first character, 0 and 4. Only the first
  // zone of the range, of the area and of the boxes carries the label.
  const std::vector<RedactionZone> expected{
      {{100, 700, 112, 710}, records::CharIndex{0}, "[PERSONNE_1]"},
      {{20, 680, 32, 690}, records::CharIndex{4}, std::nullopt},
      {{10, 10, 50, 40}, std::nullopt, "[PERSONNE_1]"},
      {{200, 200, 260, 212}, std::nullopt, "[PERSONNE_1]"},
      {{300, 300, 320, 310}, std::nullopt, std::nullopt},
  };
  EXPECT_EQ(zones, expected);
}

TEST(RedactionZones, ZonesFollowTheItemsInOrderAndAFindingReadByOcrHasOnlyItsBoxes) {
  records::ReplacementItem ocr;  // start and end 0
  ocr.boxes = {{1, 2, 3, 4}};
  records::ReplacementItem text;
  text.start = records::CharIndex{4};
  text.end = records::CharIndex{5};
  const std::vector<records::ReplacementItem> items{ocr, text};
  const auto zones = page_zones(pointers(items), two_lines());
  ASSERT_EQ(zones.size(), 2u);
  EXPECT_EQ(zones[0].rect, (records::PageRect{1, 2, 3, 4}));
  // The range 4 to 5 covers "c" alone. The item with boxes comes first because it is first in the
  // list, not because of its place on the page.
  EXPECT_EQ(zones[1].char_index, records::CharIndex{4});
  EXPECT_FALSE(zones[1].label);
}

TEST(RemovedChars, DrawnCharactersOfEveryItemNeverGeneratedOnesAndRangesClampedToThePage) {
  const auto chars = two_lines();
  struct Case {
    std::size_t start, end;
    std::vector<bool> expected;
    const char* why;
  };
  // The expected flags run parallel to the characters, one per index, so slots 2 and 3 are the
  // generated line break and stay false in every case.
  const Case cases[] = {
      {0, 6, {true, true, false, false, true, true}, "engine-inserted line break stays"},
      {4, 99, {false, false, false, false, true, true}, "end past the characters is clamped"},
      {0, 0, {false, false, false, false, false, false}, "OCR finding: empty range"},
      {5, 3, {false, false, false, false, false, false}, "reversed range removes nothing"},
      {99, 120, {false, false, false, false, false, false}, "range past the end"},
  };
  for (const Case& c : cases) {
    records::ReplacementItem item;
    item.start = records::CharIndex{c.start};
    item.end = records::CharIndex{c.end};
    const std::vector<records::ReplacementItem> items{item};
    EXPECT_EQ(collect_removed_char_indexes(pointers(items), chars), c.expected)
        << c.why << " (" << c.start << ".." << c.end << ")";
  }
}

// A finding OCR read in a picture is covered by boxes; the text layer's own
// characters under them (the invisible text of a scan) go too.
TEST(RemovedChars, CharactersWhoseCentreIsInsideAnOcrBox) {
  const auto chars = two_lines();  // a, b on the first line; c, d on the second
  struct Case {
    records::PageRect box;
    std::vector<bool> expected;
    const char* why;
  };
  // The centres decide: a is at (103, 705) and b at (109, 705). A box from 105 to 113 holds only
  // b's, and one from 99 to 102 touches a but stops short of 103.
  const Case cases[] = {
      {{105, 699, 113, 711}, {false, true, false, false, false, false}, "a box around b alone"},
      {{99, 699, 102, 711}, {false, false, false, false, false, false}, "a box over the edge of a, not its centre"},
      {{-100, -100, 1000, 1000}, {true, true, false, false, true, true}, "the whole page: drawn characters only"},
  };
  for (const Case& c : cases) {
    records::ReplacementItem item;
    // The character range stays empty, so any removal here comes from the box alone.
    item.boxes = {c.box};
    const std::vector<records::ReplacementItem> items{item};
    EXPECT_EQ(collect_removed_char_indexes(pointers(items), chars), c.expected) << c.why;
  }
}

TEST(Overlap, TouchingEdgesDoNotOverlap) {
  const records::PageRect bounds{0, 0, 100, 100};
  // One point of shared width, 99 to 100, is enough to overlap. At exactly 100 the two only share
  // an edge, which covers no surface, so the comparison has to be strict on every side.
  EXPECT_TRUE(overlaps({99, 10, 120, 20}, bounds));
  EXPECT_FALSE(overlaps({100, 10, 120, 20}, bounds)) << "left edge of the zone on the right edge";
  EXPECT_FALSE(overlaps({-20, 10, 0, 20}, bounds)) << "x1 equal to left";
  EXPECT_FALSE(overlaps({10, 100, 20, 120}, bounds)) << "above";
}

}  // namespace
}  // namespace vq::pdf
