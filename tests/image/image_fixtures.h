// Small images encoded by the tests themselves with the same libraries the
// decoders use, so that no binary fixture is kept and every pixel is known.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "vq/image/decoding.h"
#include "vq/test/bytes.h"

namespace vq::image::test {

using Bytes = std::vector<std::byte>;
using Rgb = std::array<std::uint8_t, 3>;

// Pixels row by row, top row first, `channels` bytes each (1 grey, 2 grey and
// alpha, 3 RGB, 4 RGBA). With sixteen_bits every sample is stored as two
// equal bytes (0xAB becomes 0xABAB).
struct Pixels {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int channels = 3;
  std::vector<std::uint8_t> samples;
};

Bytes encode_png(const Pixels& pixels, bool sixteen_bits = false);
// Baseline JPEG (RGB input) at quality 95; with an EXIF block carrying the
// Orientation tag when `orientation` is given.
Bytes encode_jpeg(const Pixels& rgb, std::optional<int> orientation = std::nullopt);
// Uncompressed RGB or RGBA TIFF, with the Orientation tag when given.
Bytes encode_tiff(const Pixels& pixels, std::optional<int> orientation = std::nullopt);
// Lossless WebP of RGB pixels.
Bytes encode_webp(const Pixels& rgb);
// 24-bit BMP of RGB pixels, stored bottom row first unless `top_down` (then
// with a negative height).
Bytes encode_bmp(const Pixels& rgb, bool top_down = false);

// Image `width` × `height` whose pixel (x, y) is colour(x, y).
template <class Colour>
Pixels rgb_image(std::uint32_t width, std::uint32_t height, Colour colour) {
  Pixels p{width, height, 3, {}};
  p.samples.reserve(static_cast<std::size_t>(width) * height * 3);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const Rgb c = colour(x, y);
      p.samples.insert(p.samples.end(), c.begin(), c.end());
    }
  }
  return p;
}

// The colour of a decoded pixel, whatever its layout (grey gives r = g = b).
Rgb rgb_at(const DecodedImage& image, std::uint32_t x, std::uint32_t y);

using vq::test::bytes_of;

}  // namespace vq::image::test
