// Cover rectangles around zones and the size and place of their labels.
#include <gtest/gtest.h>

#include <array>

#include "writer/redaction_steps.h"

namespace vq::pdf {
namespace {

// The margin depends on whether the zone carries a character index: 0.5 pt on each side with one,
// 1.2 pt without. Corners are put in order before the margin is added; otherwise a reversed zone
// would shrink instead of growing. The values are floats, hence the comparison within 1e-4.
TEST(CoverRect, MarginsAroundCharacterLinesAndAroundAreasAndBoxes) {
  struct Case {
    RedactionZone zone;
    records::PageRect expected;
    const char* why;
  };
  const Case cases[] = {
      {{{100, 700, 150, 712}, records::CharIndex{3}, std::nullopt},
       {99.5f, 699.5f, 150.5f, 712.5f},
       "line of characters: 0.5 pt"},
      {{{100, 700, 150, 712}, std::nullopt, std::nullopt}, {98.8f, 698.8f, 151.2f, 713.2f}, "area or box: 1.2 pt"},
      {{{150, 712, 100, 700}, std::nullopt, std::nullopt}, {98.8f, 698.8f, 151.2f, 713.2f}, "reversed corners"},
  };
  for (const Case& c : cases) {
    const records::PageRect r = cover_rect(c.zone);
    const std::array got{r.x0, r.y0, r.x1, r.y1};
    const std::array want{c.expected.x0, c.expected.y0, c.expected.x1, c.expected.y1};
    for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(got[k], want[k], 1e-4) << c.why << " coordinate " << k;
  }
}

TEST(LabelPlacement, SizeFromTheCharacterOrFromTheZoneHeight) {
  const std::vector<PageChar> chars{
      PageChar{.text = "D", .origin = Point{101, 702}, .size = 9},
      PageChar{.text = "D", .size = 0},
      PageChar{.text = "D", .origin = Point{300, 400}, .size = 11, .angle = 90},
  };
  struct Case {
    RedactionZone zone;
    LabelPlacement expected;
    const char* why;
  };
  // Without a usable character the size is 0.7 of the zone height, held between 5 and 12, x is one
  // point inside the left edge, and the baseline lies 0.35 of the size below the middle. A zone
  // from 700 to 712 gives 8.4 pt at y 706 - 2.94. An index past the list has to fall back to this
  // rule rather than read out of bounds.
  const Case cases[] = {
      {{{0, 0, 100, 30}, std::nullopt, "x"}, {12, 1, 15 - 4.2f, 0}, "area 30 pt high: 21 lowered to 12"},
      {{{0, 0, 100, 4}, std::nullopt, "x"}, {5, 1, 2 - 1.75f, 0}, "area 4 pt high: 2.8 raised to 5"},
      {{{0, 0, 100, 10}, std::nullopt, "x"}, {7, 1, 5 - 2.45f, 0}, "box 10 pt high: 7"},
      {{{100, 700, 150, 712}, records::CharIndex{0}, "x"},
       {9, 101, 702, 0},
       "character: its size, on its baseline origin"},
      {{{100, 700, 150, 712}, records::CharIndex{1}, "x"},
       {10, 101, 706 - 3.5f, 0},
       "size 0 and no origin: 10 pt at the zone"},
      {{{100, 700, 150, 712}, records::CharIndex{2}, "x"}, {11, 300, 400, 90}, "rotated character: its angle"},
      {{{100, 700, 150, 712}, records::CharIndex{7}, "x"},
       {8.4f, 101, 706 - 2.94f, 0},
       "character index past the page"},
  };
  for (const Case& c : cases) {
    const LabelPlacement p = label_placement(c.zone, chars);
    EXPECT_NEAR(p.size, c.expected.size, 1e-4) << c.why;
    EXPECT_NEAR(p.x, c.expected.x, 1e-4) << c.why;
    EXPECT_NEAR(p.y, c.expected.y, 1e-4) << c.why;
    EXPECT_EQ(p.angle, c.expected.angle) << c.why;
  }
}

TEST(LabelPlacement, AnUndefinedHeightGivesTenPoints) {
  // Comparisons of order with NaN are false, so bounds of 5 and 12 alone would let it through as
  // the size.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(label_placement({{0, nan, 100, 10}, std::nullopt, "x"}, {}).size, 10);
}

TEST(FittedLabelSize, ShrunkToTheZoneWidthLessTwoPointsNeverBelowFour) {
  struct Case {
    float size, width, zone_width, expected;
    const char* why;
  };
  // The label may use the zone width less 2 pt, but at least 4 pt, and the size shrinks in
  // proportion: 12 * 18 / 36 = 6. In the third case 12 * 4 / 36 = 1.33 is raised to 4. A width of
  // 0 leaves the size as it is, since there is nothing to divide by.
  const Case cases[] = {
      {12, 36, 20, 6, "36 pt label over 20 pt: fits 18 pt, half the size"},
      {12, 30, 40, 12, "fits already"},
      {12, 36, 3, 4, "zone 3 pt wide: 4 pt available, floor 4"},
      {5, 200, 20, 4, "never below 4"},
      {12, 0, 1, 12, "unmeasured width"},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(fitted_label_size(c.size, c.width, {0, 0, c.zone_width, 10}), c.expected, 1e-4) << c.why;
}

}  // namespace
}  // namespace vq::pdf
