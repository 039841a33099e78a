/*
 * Gives one page either as its characters with the page's size or as an RGBA picture. Both
 * readings open the document from its bytes, load the page and stop at the first step that fails,
 * returning its error string. view_render_size fixes the picture's dimensions before the pixels
 * are allocated, so its limits also bound that memory. The public readers run their work inside
 * without_allocation_failure.
 */
#include "vq/pdf/page_views.h"

#include <algorithm>
#include <cmath>

#include "engine/allocation_guard.h"
#include "engine/document.h"
#include "text_layer/page_chars.h"
#include "engine/pdfium_api.h"
#include "vq/text/errors.h"

namespace vq::pdf {
namespace {

std::string render_error(std::string_view detail) { return text::step_error("Rendu", detail); }

// The characters come from the text layer or from OCR, as page_chars decides, and from_ocr carries
// that choice to the caller.
std::expected<PageReading, std::string> read_page_chars_unguarded(PdfEngine& engine, std::span<const std::byte> pdf,
                                                                  std::uint16_t page_index) {
  auto document = open_pdf(pdf);
  if (!document) return std::unexpected(document.error());
  auto page = document->load_page(page_index);
  if (!page) return std::unexpected(page.error());
  const auto& api = fpdf::pdfium();
  PageReading reading;
  reading.width = api.FPDF_GetPageWidthF(page->get());
  reading.height = api.FPDF_GetPageHeightF(page->get());
  auto read = page_chars(engine, document_key(pdf), *page, page_index);
  if (!read) return std::unexpected(read.error());
  reading.chars = std::move(read->chars);
  reading.from_ocr = read->from_ocr;
  return reading;
}

std::expected<RgbaImage, std::string> render_page_rgba_unguarded(std::span<const std::byte> pdf,
                                                                 std::uint16_t page_index, std::uint32_t width) {
  auto document = open_pdf(pdf);
  if (!document) return std::unexpected(document.error());
  auto page = document->load_page(page_index);
  if (!page) return std::unexpected(page.error());
  const auto& api = fpdf::pdfium();
  auto size = view_render_size(api.FPDF_GetPageWidthF(page->get()), api.FPDF_GetPageHeightF(page->get()), width);
  if (!size) return std::unexpected(size.error());

  const int w = static_cast<int>(size->width);
  const int h = static_cast<int>(size->height);
  RgbaImage image;
  image.width = size->width;
  image.height = size->height;
  // Sized before the bitmap is made and left alone until it is released: the engine writes through
  // data(), and a reallocation would leave it writing to freed memory.
  image.pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  // The engine draws straight into the image's own pixels: BGRA with the
  // byte order reversed is R, G, B, A in memory, what a PNG holds.
  BitmapHandle bitmap(api.FPDFBitmap_CreateEx(w, h, fpdf::kBitmapBGRA, image.pixels.data(), w * 4));
  if (!bitmap) return std::unexpected(render_error("impossible de créer l’image de la page"));
  if (!api.FPDFBitmap_FillRect(bitmap.get(), 0, 0, w, h, 0xFFFFFFFFul))
    return std::unexpected(render_error("impossible de préparer l’image de la page"));
  api.FPDF_RenderPageBitmap(bitmap.get(), page->get(), 0, 0, w, h, 0,
                            fpdf::kRenderAnnotations | fpdf::kRenderReverseByteOrder);
  // The bitmap only borrows the image's pixels, so its handle is released before the image leaves
  // this function.
  bitmap.reset();
  return image;
}

}  // namespace

// Scales the page to the width asked for and reduces it only when a limit is passed; the width is
// never raised. A 600 by 800 page at width 300 gives 300 by 400 if the limits allow it.
std::expected<ImageSize, std::string> view_render_size(float page_width, float page_height, std::uint32_t width) {
  if (!std::isfinite(page_width) || !std::isfinite(page_height) || page_width <= 0 || page_height <= 0)
    return std::unexpected(render_error("dimensions de page invalides"));
  constexpr double kMaxHeight = kMaxRenderHeight;
  constexpr double kMaxPixels = static_cast<double>(kMaxRenderPixels);
  // Finite for every pair of positive finite floats.
  const double ratio = static_cast<double>(page_height) / static_cast<double>(page_width);
  // At least one pixel high: a 10000 by 1 page at width 300 would otherwise round to 0.
  const auto height_for = [ratio](double w) { return std::max(1.0, std::round(w * ratio)); };
  const auto too_large = [&](double w, double h) { return h > kMaxHeight || w * h > kMaxPixels; };

  double w = width;
  double h = height_for(w);
  if (too_large(w, h)) {
    // The widest picture of these proportions within both limits; rounding
    // the height up may pass the area by a few pixels, taken back below.
    const double fit = std::min(kMaxHeight / ratio, std::sqrt(kMaxPixels / ratio));
    // Rounding down can reach 0 on a very tall page, hence the lower bound of 1.
    w = std::clamp(std::floor(fit), 1.0, w);
    h = height_for(w);
    while (w > 1 && too_large(w, h)) h = height_for(--w);
    // A page too narrow for even one pixel across keeps the limit's height.
    h = std::min(h, kMaxHeight);
  }
  return ImageSize{static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)};
}

std::expected<PageReading, std::string> read_page_chars(EngineSession& session, std::span<const std::byte> pdf,
                                                        std::uint16_t page_index) {
  return without_allocation_failure([&] { return read_page_chars_unguarded(session.engine(), pdf, page_index); });
}

std::expected<RgbaImage, std::string> render_page_rgba(EngineSession& /*session*/, std::span<const std::byte> pdf,
                                                       std::uint16_t page_index, std::uint32_t width) {
  return without_allocation_failure([&] { return render_page_rgba_unguarded(pdf, page_index, width); });
}

}  // namespace vq::pdf
