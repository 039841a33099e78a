// Encoding the picture of a written image page back into the source image's
// format: PNG, or JPEG at quality 92, a failure named after its step.
//
// Pure functions of their arguments; any thread.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <vector>

#include "vq/image/encoding.h"
#include "vq/pdf/page_image.h"
#include "vq/text/errors.h"

namespace vq::pipeline {

inline constexpr int kJpegQuality = 92;

[[nodiscard]] inline image::RgbPixels rgb_pixels(const pdf::RgbImage& image) { return {image.pixels, image.width, image.height}; }

// "Encodage PNG : …" on failure.
[[nodiscard]] inline std::expected<std::vector<std::byte>, std::string> encode_png(const pdf::RgbImage& image) {
  auto encoded = image::encode_png(rgb_pixels(image));
  if (!encoded) return std::unexpected(text::step_error("Encodage PNG", encoded.error()));
  return encoded;
}

// "Encodage JPEG : …" on failure.
[[nodiscard]] inline std::expected<std::vector<std::byte>, std::string> encode_jpeg(const pdf::RgbImage& image,
                                                                                    int quality) {
  auto encoded = image::encode_jpeg(rgb_pixels(image), quality);
  if (!encoded) return std::unexpected(text::step_error("Encodage JPEG", encoded.error()));
  return encoded;
}

}  // namespace vq::pipeline
