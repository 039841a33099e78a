// Pixels under a zone, and engine bitmaps read as RGBA.
#include <gtest/gtest.h>

#include "writer/redaction_steps.h"

namespace vq::pdf {
namespace {

TEST(ZonePixelRect, ZonesMappedOntoTheImageWithTheirMarginAndClamped) {
  struct Case {
    records::PageRect zone, bounds;
    std::uint32_t width, height;
    std::optional<PixelRect> expected;
    const char* why;
  };
  // A PixelRect holds first and end column, then first and end row, the ends left out. Rows count
  // down from the top of the bounds: y 50..60 out of 100 at 10 pixels a point is rows 400 to 500,
  // widened by the margin to 394 and 506. Rounding goes outwards, so a partly covered pixel is
  // included.
  const Case cases[] = {
      {{100, 50, 110, 60}, {0, 0, 200, 100}, 2000, 1000, PixelRect{994, 1106, 394, 506},
       "x 100..110 on 200 pt, 2000 px: floor 994, ceil 1106"},
      {{-20, 10, 0, 20}, {0, 0, 200, 100}, 2000, 1000, std::nullopt, "touches the left edge only"},
      {{-50, -50, 500, 500}, {0, 0, 200, 100}, 40, 20, PixelRect{0, 40, 0, 20}, "larger than the image: all of it"},
      {{100, 90, 110, 100}, {0, 0, 200, 100}, 200, 100, PixelRect{99, 111, 0, 11}, "row 0 is the top edge"},
      {{0.5f, 0.5f, 0.6f, 0.6f}, {0, 0, 200, 100}, 0, 0, std::nullopt, "no pixel to paint"},
  };
  for (const Case& c : cases) EXPECT_EQ(zone_pixel_rect(c.zone, c.bounds, c.width, c.height), c.expected) << c.why;
}

TEST(RgbaPixels, EveryEngineFormatBecomesRgbaRowsFromTheTop) {
  // Two pixels in one row, the stride padded to 8 bytes.
  struct Case {
    int format;
    std::vector<std::uint8_t> buffer;
    std::vector<std::uint8_t> expected;
    const char* why;
  };
  const Case cases[] = {
      {1, {10, 20, 0, 0, 0, 0, 0, 0}, {10, 10, 10, 255, 20, 20, 20, 255}, "grey"},
      {2, {1, 2, 3, 4, 5, 6, 0, 0}, {3, 2, 1, 255, 6, 5, 4, 255}, "BGR"},
      {3, {1, 2, 3, 9, 4, 5, 6, 9}, {3, 2, 1, 9, 6, 5, 4, 9}, "BGRx keeps its fourth byte"},
      {4, {1, 2, 3, 128, 4, 5, 6, 64}, {3, 2, 1, 128, 6, 5, 4, 64}, "BGRA"},
  };
  // The arguments after the format are width, height and stride. Two BGR pixels take 6 of the 8
  // bytes in the row; the two bytes of padding must not turn up in the result.
  for (const Case& c : cases) EXPECT_EQ(rgba_pixels(c.buffer, c.format, 2, 1, 8), c.expected) << c.why;
}

// Each call breaks one condition: format 0 has no known layout, two rows of stride 8 need 16
// bytes, and three pixels of 4 bytes need 12 in a row of 8. The result is then empty, and nothing
// is read past the buffer.
TEST(RgbaPixels, UnknownFormatsAndShortBuffersAreUnreadable) {
  const std::vector<std::uint8_t> buffer(8, 0);
  EXPECT_FALSE(rgba_pixels(buffer, 0, 2, 1, 8)) << "no format";
  EXPECT_FALSE(rgba_pixels(buffer, 4, 2, 2, 8)) << "two rows asked, one given";
  EXPECT_FALSE(rgba_pixels(buffer, 4, 3, 1, 8)) << "stride shorter than a row";
}

}  // namespace
}  // namespace vq::pdf
