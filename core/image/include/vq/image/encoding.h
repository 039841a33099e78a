// Encoding 8-bit RGB pixels as a PNG or a JPEG file, and 8-bit RGBA pixels
// (a page drawn for the page view) as a PNG file, all in memory.
//
// The error is the encoder's own diagnostic text, without a label: the
// caller names the step. Pure functions of their arguments; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace vq::image {

// Pixels owned by the caller: rows top to bottom, 3 bytes a pixel (R, G, B),
// no padding between rows.
struct RgbPixels {
  std::span<const std::uint8_t> samples;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Requires: samples.size() == width × height × 3.
[[nodiscard]] std::expected<std::vector<std::byte>, std::string> encode_png(const RgbPixels& image);

// Pixels owned by the caller: rows top to bottom, `stride` bytes apart,
// 4 bytes a pixel (R, G, B, A, not premultiplied).
struct RgbaPixels {
  std::span<const std::uint8_t> samples;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::size_t stride = 0;
};

// An 8-bit RGBA PNG, compressed for speed over size: the page view asks for
// a new picture at every zoom step.
// Requires: stride >= width × 4 and samples.size() >= stride × height.
[[nodiscard]] std::expected<std::vector<std::byte>, std::string> encode_png_rgba(const RgbaPixels& image);

// `quality` from 1 to 100, as libjpeg reads it.
// Requires: samples.size() == width × height × 3.
[[nodiscard]] std::expected<std::vector<std::byte>, std::string> encode_jpeg(const RgbPixels& image, int quality);

}  // namespace vq::image
