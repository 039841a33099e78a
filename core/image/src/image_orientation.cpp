/*
 * Rewrites a stored image so that it stands upright, walking the new buffer row by row and
 * fetching each pixel from its place in the old one.
 */
#include <cstring>

#include "image_decoders.h"

namespace vq::image {

std::expected<DecodedImage, DecodeError> apply_orientation(DecodedImage image, int orientation) {
  if (orientation < 2 || orientation > 8) return image;
  const bool swaps_sides = orientation >= 5;
  const std::uint32_t width = swaps_sides ? image.height : image.width;
  const std::uint32_t height = swaps_sides ? image.width : image.height;
  auto turned = allocate_image(width, height, image.layout);
  if (!turned) return std::unexpected(turned.error());

  const std::size_t pixel = bytes_per_pixel(image.layout);
  // Cannot wrap below zero: allocate_image has already refused a side of 0.
  const std::uint32_t last_x = image.width - 1;
  const std::uint32_t last_y = image.height - 1;
  for (std::uint32_t y = 0; y < height; ++y) {
    std::uint8_t* out = turned->pixels.data() + y * turned->stride;
    for (std::uint32_t x = 0; x < width; ++x, out += pixel) {
      // (x, y) of the upright image read from (source_x, source_y) of the
      // stored one, as the EXIF Orientation values define it.
      std::uint32_t source_x = x;
      std::uint32_t source_y = y;
      // Take orientation 6 on a stored 3 × 2 image, which becomes 2 × 3. Upright (0, 0) reads
      // stored (0, 1), the bottom left corner, and upright (1, 0) reads stored (0, 0): a quarter
      // turn clockwise.
      switch (orientation) {
        case 2: source_x = last_x - x; break;
        case 3: source_x = last_x - x; source_y = last_y - y; break;
        case 4: source_y = last_y - y; break;
        case 5: source_x = y; source_y = x; break;
        case 6: source_x = y; source_y = last_y - x; break;
        case 7: source_x = last_x - y; source_y = last_y - x; break;
        case 8: source_x = last_x - y; source_y = x; break;
        default: break;
      }
      std::memcpy(out, image.pixels.data() + source_y * image.stride + source_x * pixel, pixel);
    }
  }
  return std::move(*turned);
}

}  // namespace vq::image
