// Range rectangles and word boxes.
#include <gtest/gtest.h>

#include <cmath>

#include "test_support.h"
#include "vq/pdf/rects.h"
#include "text_layer/word_boxes.h"

namespace vq::pdf {
namespace {

PageChar at(std::string text, float x0, float y0, float x1, float y1) {
  return PageChar{.text = std::move(text), .box = records::PageRect{x0, y0, x1, y1}};
}
// It has no box, like the line breaks and blanks that a text layer adds without drawing them.
PageChar generated(std::string text) { return PageChar{.text = std::move(text), .generated = true}; }

// `end` is exclusive: 0 and chars.size() cover the whole list.
std::vector<RangeRect> range_rects(std::span<const PageChar> chars, std::size_t start, std::size_t end) {
  return char_range_rects(chars, records::CharIndex{start}, records::CharIndex{end});
}

// `first` is the index, in the whole character list, of the character that opened the rectangle.
RangeRect line(float x0, float y0, float x1, float y1, std::size_t first) {
  return RangeRect{{x0, y0, x1, y1}, records::CharIndex{first}};
}

// Letters 6 points wide and 10 high; `line` 0 at y 700, each next 20 lower.
PageChar letter(char c, float x, int line = 0) {
  const float y0 = 700.0f - 20.0f * static_cast<float>(line);
  return at(std::string(1, c), x, y0, x + 6, y0 + 10);
}

// The letters at 100 and 106, each 6 wide, merge into 100 to 112. The second rectangle starts at
// index 4 because the two generated line breaks hold indexes 2 and 3, though they have no box.
TEST(CharRangeRects, OneRectanglePerLineWhateverTheIndentation) {
  const std::vector<PageChar> chars{letter('a', 100), letter('b', 106), generated("\r"), generated("\n"),
                                    letter('c', 20, 1), letter('d', 26, 1)};
  const auto rects = range_rects(chars, 0, chars.size());
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(rects[0], line(100, 700, 112, 710, 0));
  EXPECT_EQ(rects[1], line(20, 680, 32, 690, 4));
}

// Each letter starts 6 points left of the one before, which is too far back to join its rectangle.
// In the kerned pair the second starts only half a point back, so one rectangle remains.
TEST(CharRangeRects, RightToLeftTextGivesOneRectanglePerCharacter) {
  const std::vector<PageChar> chars{letter('a', 100), letter('b', 94), letter('c', 88)};
  const auto rects = range_rects(chars, 0, 3);
  ASSERT_EQ(rects.size(), 3u);
  EXPECT_EQ(rects[2].first.value, 2u);
  // Within 1 point to the left still joins (kerning, overlapping boxes).
  const std::vector<PageChar> kerned{letter('a', 100), letter('b', 99.5f)};
  EXPECT_EQ(range_rects(kerned, 0, 2).size(), 1u);
}

// The space at index 0 is left out, so the first rectangle starts at x 100 with index 1. On the
// second line the space at index 4 does open the rectangle, which starts at x 14 instead of the
// letter's 20.
TEST(CharRangeRects, LeadingSpacesOpenNothingButADrawnSpaceOnALaterLineDoes) {
  const std::vector<PageChar> chars{
      at(" ", 90, 700, 94, 710), letter('a', 100), letter('b', 106), generated("\n"),
      at(" ", 14, 680, 20, 690),  // drawn space opening the second line
      letter('c', 20, 1)};
  const auto rects = range_rects(chars, 0, chars.size());
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(rects[0], line(100, 700, 112, 710, 1));
  EXPECT_EQ(rects[1], line(14, 680, 26, 690, 4));
}

TEST(CharRangeRects, RangeBoundsAndMissingBoxes) {
  const std::vector<PageChar> chars{letter('a', 0), PageChar{.text = "?"}, letter('b', 6)};
  struct Case {
    std::size_t start, end, count;
    const char* why;
  };
  // Bounds outside the list or in the wrong order are valid input and must give a result, not a
  // failure. In the first row the letters on either side of the boxless one touch at x 6 and form
  // one rectangle.
  const Case cases[] = {
      {0, 3, 1, "a character without box is skipped, the line goes on"},
      {1, 2, 0, "only a boxless character"},
      {2, 100, 1, "end past the list is clamped"},
      {3, 3, 0, "empty range"},
      {5, 2, 0, "start after end"},
  };
  for (const auto& c : cases) EXPECT_EQ(range_rects(chars, c.start, c.end).size(), c.count) << c.why;
}

TEST(CharRangeRects, NanCoordinateYieldsToTheOtherSide) {
  const std::vector<PageChar> chars{letter('a', 0), at("b", 6, 700, NAN, 710)};
  const auto rects = range_rects(chars, 0, 2);
  ASSERT_EQ(rects.size(), 1u);
  // A comparison with NaN is false, so merging the edges has to be written to keep the number;
  // here that is the right edge of "a", 6.
  EXPECT_EQ(rects[0].rect.x1, 6);
}

// The gap runs from the right edge of one letter to the left edge of the next. The first ends at
// 6, so the next at 9.4 stays in the word and at 9.5 starts a new one: the limit itself splits.
TEST(WordBoxes, WordGapRuleAndWordEnders) {
  // Letters are 10 high, so a gap of 3.5 or more splits.
  struct Case {
    std::vector<PageChar> chars;
    std::size_t words;
    const char* why;
  };
  const Case cases[] = {
      {{letter('a', 0), letter('b', 6 + 3.4f)}, 1, "gap just below 0.35 x height"},
      {{letter('a', 0), letter('b', 6 + 3.5f)}, 2, "gap of 0.35 x height"},
      {{letter('a', 0), letter('b', 5)}, 1, "overlapping letters (negative gap)"},
      {{letter('a', 0), generated(" "), letter('b', 6)}, 2, "generated space between"},
      {{letter('a', 0), at(" ", 6, 700, 8, 710), letter('b', 8)}, 2, "drawn blank between"},
      {{letter('a', 0), PageChar{.text = "x"}, letter('b', 6)}, 2, "character without box"},
      {{letter('a', 10), letter('b', 8.5f)}, 2, "more than 1 point left of the word's start"},
      {{letter('a', 0), letter('b', 6, 1)}, 2, "next line"},
      {{PageChar{.text = "x"}, generated("\n")}, 0, "nothing drawn"},
  };
  // The page height only turns y over and has no effect on how many words are found.
  for (const auto& c : cases) EXPECT_EQ(word_boxes(c.chars, 800).size(), c.words) << c.why;
}

TEST(WordBoxes, BoxesAreMeasuredFromTheTopEdge) {
  const std::vector<PageChar> chars{letter('a', 50), letter('b', 56)};
  const auto boxes = word_boxes(chars, 800);
  ASSERT_EQ(boxes.size(), 1u);
  // The top edge at 710 on a page 800 high lies 90 below the page's top; the two letters together
  // are 12 wide and 10 high.
  EXPECT_EQ(boxes[0], (records::ViewRect{50, 800 - 710, 12, 10}));
}

TEST(PageWordRects, WordsOfATextPage) {
  test::PdfBuilder builder;
  const auto pdf = builder.page(400, 500).text("Jean Dupont", 40, 400).text("Paris", 40, 300).save();
  auto boxes = page_word_rects(test::session(), pdf, 0);
  ASSERT_TRUE(boxes.has_value()) << boxes.error();
  // The blank in "Jean Dupont" separates two words, and "Paris" is the third, in the order in
  // which the text was placed.
  ASSERT_EQ(boxes->size(), 3u);
  EXPECT_NEAR((*boxes)[0].x, 40, 1.0);
  // A baseline 300 above the bottom of a 500-point page is 200 below its top. The tolerance of 4
  // leaves room for the part of the box under the baseline.
  EXPECT_NEAR((*boxes)[2].y + (*boxes)[2].h, 500 - 300, 4.0);  // baseline near the box's bottom
  EXPECT_LT((*boxes)[0].x + (*boxes)[0].w, (*boxes)[1].x);
}

TEST(PageWordRects, PagePastTheEndIsNotFound) {
  test::PdfBuilder builder;
  const auto pdf = builder.page(400, 500).text("Seule page", 40, 400).save();
  // Index 1 is the first past a one-page file, and 65535 the largest the type holds, where adding
  // one in the same type would wrap to 0.
  for (std::uint16_t index : {std::uint16_t{1}, std::uint16_t{65535}}) {
    auto boxes = page_word_rects(test::session(), pdf, index);
    ASSERT_FALSE(boxes.has_value()) << index;
    EXPECT_TRUE(boxes.error().starts_with("Page introuvable : ")) << boxes.error();
  }
  // Bytes that do not open as a PDF give a different message from a missing page, so a caller can
  // tell the two apart.
  auto unreadable = page_word_rects(test::session(), test::bytes_of("pas un PDF"), 0);
  ASSERT_FALSE(unreadable.has_value());
  EXPECT_TRUE(unreadable.error().starts_with("PDF illisible : ")) << unreadable.error();
}

}  // namespace
}  // namespace vq::pdf
