// The per-format decoders behind decode_image, and what they share. Pure
// functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "vq/image/decoding.h"

namespace vq::image {

struct DecodeError {
  // False: the image was refused before its pixels (header, limits).
  bool in_pixels = false;
  std::string detail;
};

struct RawImage {
  DecodedImage image;
  int orientation = 1;  // EXIF Orientation, 1 to 8; 1 when none was read
};

[[nodiscard]] std::expected<RawImage, DecodeError> decode_png(std::span<const std::byte> file);
[[nodiscard]] std::expected<RawImage, DecodeError> decode_jpeg(std::span<const std::byte> file);
[[nodiscard]] std::expected<RawImage, DecodeError> decode_tiff(std::span<const std::byte> file);
[[nodiscard]] std::expected<RawImage, DecodeError> decode_webp(std::span<const std::byte> file);
[[nodiscard]] std::expected<RawImage, DecodeError> decode_bmp(std::span<const std::byte> file);

// Refuses (not in_pixels) a size of zero or one whose pixels would take more
// than kDecodeAllocationLimit. Checked before any pixel is decoded.
[[nodiscard]] std::expected<void, DecodeError> check_image_size(std::uint64_t width, std::uint64_t height,
                                                                PixelLayout layout);

// A buffer for width × height pixels of `layout`, refused (not in_pixels)
// when the size is zero or above kDecodeAllocationLimit. Checked before any
// pixel is decoded.
[[nodiscard]] std::expected<DecodedImage, DecodeError> allocate_image(std::uint64_t width, std::uint64_t height,
                                                                      PixelLayout layout);

// The Orientation tag of an EXIF block, with or without its "Exif\0\0"
// header; 1 when there is none or it cannot be read.
[[nodiscard]] int exif_orientation(std::span<const unsigned char> exif);

// The image turned and mirrored so that it stands upright (orientation 2 to
// 8 need a new buffer; 1 and unknown values return it as it is).
[[nodiscard]] std::expected<DecodedImage, DecodeError> apply_orientation(DecodedImage image, int orientation);

// Bgra8 laid on white into Bgrx8, in place; other layouts are left alone.
void flatten_alpha_on_white(DecodedImage& image);

}  // namespace vq::image
