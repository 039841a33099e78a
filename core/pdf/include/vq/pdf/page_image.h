// A page of a PDF drawn as an 8-bit RGB picture, for the image outputs made
// from a written one-page PDF.
//
// Runs on the caller's thread under the caller's engine session.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "vq/pdf/engine.h"

namespace vq::pdf {

struct RgbImage {
  std::vector<std::uint8_t> pixels;  // rows top to bottom, 3 bytes a pixel, no padding
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The page `index` drawn on white, `width` pixels across and as tall as the
// page's proportions make it. Errors: those of open_pdf unchanged,
// "Page introuvable : …" and "Rendu : …".
[[nodiscard]] std::expected<RgbImage, std::string> render_page_rgb(EngineSession& session,
                                                                   std::span<const std::byte> pdf,
                                                                   int index, std::uint32_t width);

}  // namespace vq::pdf
