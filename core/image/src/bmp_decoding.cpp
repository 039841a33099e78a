/*
 * Decodes a BMP held in memory into blue-first pixels by way of stb_image. The header is read
 * first, so that the size check can refuse an image before its pixels are allocated; the pixels
 * are then loaded, handed to a PixelBuffer and reordered in place. Failures up to the size check's
 * own carry false in their DecodeError, those from the pixel load onwards true.
 */
#include <stb_image.h>

#include <limits>
#include <utility>

#include "image_decoders.h"

namespace vq::image {
namespace {

void release_stb(void* pixels) { stbi_image_free(pixels); }

}  // namespace

std::expected<RawImage, DecodeError> decode_bmp(std::span<const std::byte> file) {
  // stb takes the length as an int, so a larger file would be cut short by the cast below.
  if (file.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return std::unexpected(DecodeError{false, "fichier BMP trop grand"});
  }
  const auto* bytes = reinterpret_cast<const stbi_uc*>(file.data());
  const int size = static_cast<int>(file.size());
  int width = 0;
  int height = 0;
  int channels = 0;
  if (stbi_info_from_memory(bytes, size, &width, &height, &channels) == 0) {
    return std::unexpected(DecodeError{false, stbi_failure_reason()});
  }
  // stb gives BMP pixels as RGB or RGBA; the dimensions are checked before
  // stb allocates anything for the pixels. A negative height is a BMP stored
  // top row first; stb draws it upright, and its info gives the sign as read.
  const bool alpha = channels == 4 || channels == 2;
  const PixelLayout layout = alpha ? PixelLayout::Bgra8 : PixelLayout::Bgr8;
  // Widened before the negation, since the lowest int has no positive counterpart in 32 bits: -2
  // gives 2 rows.
  const std::uint64_t rows = height < 0 ? 0 - static_cast<std::uint64_t>(static_cast<std::int64_t>(height))
                                        : static_cast<std::uint64_t>(height);
  auto fits = check_image_size(static_cast<std::uint64_t>(width), rows, layout);
  if (!fits) return std::unexpected(fits.error());
  height = static_cast<int>(rows);
  DecodedImage image;
  image.width = static_cast<std::uint32_t>(width);
  image.height = static_cast<std::uint32_t>(height);
  image.layout = layout;
  image.stride = image.width * bytes_per_pixel(layout);
  int got_width = 0;
  int got_height = 0;
  int got_channels = 0;
  // The last argument forces 4 or 3 channels, so the buffer matches the layout and stride whatever
  // the file stores.
  stbi_uc* pixels = stbi_load_from_memory(bytes, size, &got_width, &got_height, &got_channels, alpha ? 4 : 3);
  if (pixels == nullptr) return std::unexpected(DecodeError{true, stbi_failure_reason()});
  // Adopted before the dimensions are compared, so that the early return frees the pixels too.
  image.pixels = PixelBuffer::adopt(pixels, image.stride * image.height, release_stb);
  if (got_width != width || got_height != height) return std::unexpected(DecodeError{true, "dimensions incohérentes"});
  const std::size_t pixel = bytes_per_pixel(layout);
  std::uint8_t* at = image.pixels.data();
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  // stb writes red first, the layouts want blue first; green and any alpha stay in place.
  for (std::size_t i = 0; i < count; ++i, at += pixel) std::swap(at[0], at[2]);
  return RawImage{std::move(image), 1};
}

}  // namespace vq::image
