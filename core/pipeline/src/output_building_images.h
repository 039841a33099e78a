// Encoding the picture of a written image page back into the source image's
// format: PNG, or JPEG at quality 92, a failure named after its step.
//
// Pure functions of their arguments; any thread.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <utility>
#include <vector>

#include "vq/image/encoding.h"
#include "vq/pdf/page_image.h"
#include "vq/pipeline/document_loading.h"

namespace vq::pipeline {

inline constexpr int kJpegQuality = 92;

inline image::RgbPixels rgb_pixels(const pdf::RgbImage& image) { return {image.pixels, image.width, image.height}; }

// "Encodage PNG : …" on failure.
inline std::expected<std::vector<std::byte>, std::string> encode_png(const pdf::RgbImage& image) {
  auto encoded = image::encode_png(rgb_pixels(image));
  if (!encoded) return std::unexpected(pdf_error_context("Encodage PNG", std::move(encoded.error())));
  return encoded;
}

// "Encodage JPEG : …" on failure.
inline std::expected<std::vector<std::byte>, std::string> encode_jpeg(const pdf::RgbImage& image, int quality) {
  auto encoded = image::encode_jpeg(rgb_pixels(image), quality);
  if (!encoded) return std::unexpected(jpeg_error_context(std::move(encoded.error())));
  return encoded;
}

}  // namespace vq::pipeline
