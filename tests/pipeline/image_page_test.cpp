/*
 * Checks that a pixel size, read at 150 dots per inch and cut to whole millimetres, gives a
 * standard paper's exact size in points, or else the image's own size.
 */
#include "image_page.h"

#include <gtest/gtest.h>

namespace vq::pipeline {
namespace {

TEST(ImagePageSize, StandardPapersAndOwnSizes) {
  struct Case {
    std::uint32_t width, height;
    float page_width, page_height;
    const char* why;
  };
  // 1240 × 25.4 / 150 = 209.97, cut to 209, so one pixel short of A4 gives 1240 × 0.48 = 595.2
  // points.
  const Case cases[] = {
      {1241, 1754, 595.2756f, 841.8898f, "210 × 297 mm: A4 portrait"},
      {1754, 1241, 841.8898f, 595.2756f, "297 × 210 mm: A4 landscape"},
      {1240, 1754, 595.2f, 841.92f, "209 × 297 mm: no paper, the image's own size"},
      {1276, 1650, 612.2835f, 790.8661f, "216 × 279 mm: US Letter"},
      {10, 10, 4.8f, 4.8f, "a tiny image keeps its size"},
  };
  for (const Case& c : cases) {
    const PageSize page = image_page_size(c.width, c.height);
    EXPECT_NEAR(page.width, c.page_width, 1e-3) << c.width << " × " << c.height << ": " << c.why;
    EXPECT_NEAR(page.height, c.page_height, 1e-3) << c.width << " × " << c.height << ": " << c.why;
  }
}

}  // namespace
}  // namespace vq::pipeline
