#include "vq/image/encoding.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "image_fixtures.h"
#include "vq/image/decoding.h"

namespace vq::image {
namespace {

using test::Pixels;
using test::Rgb;

// Flat 16 × 16 quadrants: JPEG blocks, chroma subsampled, never straddle
// two colours, so its loss stays small away from the edges between them
// (libjpeg's upsampling blends chroma across an edge).
constexpr std::uint32_t kSide = 32;
Rgb quadrants(std::uint32_t x, std::uint32_t y) {
  if (y < kSide / 2) return x < kSide / 2 ? Rgb{255, 0, 0} : Rgb{0, 128, 255};
  return x < kSide / 2 ? Rgb{20, 200, 40} : Rgb{250, 250, 250};
}

bool near_an_edge(std::uint32_t x, std::uint32_t y) {
  auto near = [](std::uint32_t at) { return at % (kSide / 2) < 4 || at % (kSide / 2) >= kSide / 2 - 4; };
  return near(x) || near(y);
}

RgbPixels view(const Pixels& pixels) { return {pixels.samples, pixels.width, pixels.height}; }

TEST(EncodeImage, DecodingGivesThePixelsBack) {
  const Pixels source = test::rgb_image(kSide, kSide, quadrants);
  struct Case {
    const char* format;
    std::expected<std::vector<std::byte>, std::string> file;
    int tolerance;  // per channel, away from the edges; none near them
  };
  const Case cases[] = {
      {"PNG is lossless", encode_png(view(source)), 0},
      {"JPEG at quality 92", encode_jpeg(view(source), 92), 12},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.file) << c.format << ": " << c.file.error();
    auto image = decode_image(*c.file);
    ASSERT_TRUE(image) << c.format << ": " << image.error();
    ASSERT_EQ(image->width, kSide) << c.format;
    ASSERT_EQ(image->height, kSide) << c.format;
    for (std::uint32_t y = 0; y < kSide; ++y) {
      for (std::uint32_t x = 0; x < kSide; ++x) {
        if (c.tolerance > 0 && near_an_edge(x, y)) continue;
        const Rgb got = test::rgb_at(*image, x, y);
        const Rgb wanted = quadrants(x, y);
        for (std::size_t i = 0; i < 3; ++i) {
          ASSERT_LE(std::abs(int{got[i]} - int{wanted[i]}), c.tolerance)
              << c.format << " pixel (" << x << ", " << y << ") channel " << i;
        }
      }
    }
  }
}

TEST(EncodeImage, RefusalIsTheEncodersOwnText) {
  // Both libraries report an empty image through their error paths (libjpeg
  // by a long jump); the caller gets the text back, unlabelled.
  const std::vector<std::uint8_t> none;
  struct Case {
    const char* format;
    std::expected<std::vector<std::byte>, std::string> file;
  };
  const Case cases[] = {
      {"PNG", encode_png({none, 0, 0})},
      {"JPEG", encode_jpeg({none, 0, 0}, 92)},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.file) << c.format;
    EXPECT_FALSE(c.file.error().empty()) << c.format;
    EXPECT_FALSE(c.file.error().starts_with("Encodage")) << c.format << ": " << c.file.error();
  }
}

}  // namespace
}  // namespace vq::image
