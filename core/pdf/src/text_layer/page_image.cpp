/*
 * Turns one page of a PDF held in memory into a packed RGB picture of the requested width. The
 * page is opened and loaded, its height worked out from its proportions, and the four-byte pixels
 * draw_page returns are repacked to three bytes each. The public function runs this inside
 * without_allocation_failure, and a step that fails ends the work with an error string.
 */
#include "vq/pdf/page_image.h"

#include <cmath>

#include "engine/allocation_guard.h"
#include "engine/document.h"
#include "text_layer/page_image_bitmap.h"
#include "vq/text/errors.h"

namespace vq::pdf {
namespace {

// Beyond this the picture would take gigabytes; no image the application
// opened is that large.
constexpr double kMaxPixels = 400'000'000.0;

std::string render_error(std::string_view detail) { return text::step_error("Rendu", detail); }

}  // namespace

static std::expected<RgbImage, std::string> render_page_rgb_unguarded(std::span<const std::byte> pdf, int index, std::uint32_t width) {
  auto document = open_pdf(pdf);
  if (!document) return std::unexpected(document.error());
  auto page = document->load_page(index);
  if (!page) return std::unexpected(page.error());

  const auto& api = fpdf::pdfium();
  const double page_width = api.FPDF_GetPageWidthF(page->get());
  const double page_height = api.FPDF_GetPageHeightF(page->get());
  // Keeps the page's proportions: a 600 by 800 page at width 300 gives round(300 * 800 / 600) =
  // 400. A zero page width gives infinity or NaN, which the next test refuses. With the height at
  // least 1, the pixel limit also caps each side at 400,000,000, so both casts to int fit.
  const double height = std::round(static_cast<double>(width) * page_height / page_width);
  if (width == 0 || !std::isfinite(height) || height < 1 || static_cast<double>(width) * height > kMaxPixels)
    return std::unexpected(render_error("taille de l’image impossible"));
  const int w = static_cast<int>(width);
  const int h = static_cast<int>(height);

  auto drawn = draw_page(*page, w, h, false);
  if (!drawn) return std::unexpected(render_error(drawn.error()));

  RgbImage image;
  image.width = width;
  image.height = static_cast<std::uint32_t>(h);
  image.pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
  std::uint8_t* out = image.pixels.data();
  for (int y = 0; y < h; ++y) {
    // Rows are located by stride, which draw_page only promises to be at least w * 4.
    const std::uint8_t* row = drawn->pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(drawn->stride);
    for (int x = 0; x < w; ++x, row += 4) {
      // The engine's bytes are blue, green, red; the page is opaque on white.
      *out++ = row[2];
      *out++ = row[1];
      *out++ = row[0];
    }
  }
  return image;
}

std::expected<RgbImage, std::string> render_page_rgb(EngineSession& /*session*/, std::span<const std::byte> pdf,
                                                     int index, std::uint32_t width) {
  return without_allocation_failure([&] { return render_page_rgb_unguarded(pdf, index, width); });
}

}  // namespace vq::pdf
