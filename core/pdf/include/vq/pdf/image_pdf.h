// The one-page PDF that carries an image opened by the user: a page of the
// chosen size with the image laid from its lower-left corner at its own size
// in points.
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

// Byte order of one pixel, first byte first; X is an unused byte.
enum class PixelFormat : std::uint8_t { Gray8, Bgr8, Bgrx8 };

// Pixels borrowed for one call, rows top to bottom.
struct ImagePixels {
  std::span<const std::uint8_t> pixels;
  int width = 0;
  int height = 0;
  int stride = 0;  // bytes from one row to the next
  PixelFormat format = PixelFormat::Bgr8;
};

struct ImagePlacement {
  float page_width = 0, page_height = 0;    // points
  float image_width = 0, image_height = 0;  // points, from the page's lower-left corner
};

// The saved document's bytes. The pixels are copied once, into the image
// object. Errors: "Création du PDF : …", "Création de la page : …",
// "Image : …", "Enregistrement : …", each with the engine's detail.
[[nodiscard]] std::expected<std::vector<std::byte>, std::string> image_page_pdf(EngineSession& session,
                                                                                const ImagePixels& image,
                                                                                const ImagePlacement& placement);

}  // namespace vq::pdf
