// Encoding the picture of a written image page back into the source image's
// format: PNG, or JPEG at quality 92.
//
// Pure functions of their arguments; any thread.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <vector>

#include "vq/pdf/page_image.h"

namespace vq::pipeline {

inline constexpr int kJpegQuality = 92;

// "Encodage PNG : …" on failure.
std::expected<std::vector<std::byte>, std::string> encode_png(const pdf::RgbImage& image);

// "Encodage JPEG : …" on failure.
std::expected<std::vector<std::byte>, std::string> encode_jpeg(const pdf::RgbImage& image, int quality);

}  // namespace vq::pipeline
