// The PDF page that an image is laid on: 0.48 point per pixel (150 pixels
// per inch), snapped to a standard paper size when the image has one in
// whole millimetres. Pure; any thread.
#pragma once

#include <cstdint>

namespace vq::pipeline {

struct PageSize {
  float width = 0;   // points
  float height = 0;  // points
  bool operator==(const PageSize&) const = default;
};

inline constexpr float kPointsPerPixel = 0.48f;

[[nodiscard]] PageSize image_page_size(std::uint32_t width_pixels, std::uint32_t height_pixels);

}  // namespace vq::pipeline
