/*
 * Each way in ends at OcrStarter::start, which either finds the page's characters in the engine's
 * cache or sizes, draws and queues it for recognition, and returns a PendingOcr. PendingOcr::get
 * then waits, cleans and orders the lines, builds the characters and stores them, so the cache is
 * filled by get and not by start. The one-call forms run both steps back to back; the start_ forms
 * let a caller draw another page in between. Failures travel as std::unexpected with a prefix that
 * names the step.
 */
#include "ocr/ocr.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ocr/ocr_cache.h"
#include "text_layer/page_image_bitmap.h"
#include "engine/pdfium_api.h"
#include "vq/pdf/page_views.h"
#include "vq/text/errors.h"

namespace vq::pdf {
namespace {

constexpr float kDotsPerInch = 250.0f;
// At 250 dots per inch the lower bound acts on pages narrower than 345.6 points and the upper one
// on pages wider than 864 points.
constexpr float kMinWidth = 1200.0f;
constexpr float kMaxWidth = 3000.0f;
// An A4 page renders 2065 x 2923; these bounds leave room for long receipts
// and banners while refusing a bitmap of gigabytes for a sliver of a page.
constexpr long kMaxHeight = kMaxRenderHeight;
constexpr long kMaxPixels = static_cast<long>(kMaxRenderPixels);

// Put on exactly once: ocr_render_size returns errors that already carry it, while a GreyRender
// returns the bare detail.
std::string render_error(std::string_view detail) { return text::step_error("Rendu OCR", detail); }

// Renders the page on opaque white with its annotations and form fields, and
// reduces it to grey, which is all the recogniser reads.
std::expected<GreyImage, std::string> render_grey(const PdfPage& page, RenderSize size) {
  auto drawn = draw_page(page, size.width, size.height, true);
  if (!drawn) return std::unexpected(drawn.error());
  const int width = drawn->width;
  const int height = drawn->height;

  GreyImage grey;
  grey.width = width;
  grey.height = height;
  // Grey rows are packed with no padding, so one output pointer can run through the whole image.
  grey.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  std::uint8_t* out = grey.pixels.data();
  for (int y = 0; y < height; ++y) {
    // Each row is located by the stride, which may be larger than four bytes times the width.
    const std::uint8_t* row = drawn->pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(drawn->stride);
    for (int x = 0; x < width; ++x, row += 4) {
      // BT.601 luma in fixed point; bytes are blue, green, red.
      *out++ = static_cast<std::uint8_t>((29u * row[0] + 150u * row[1] + 77u * row[2]) >> 8);
    }
  }
  return grey;
}

}  // namespace

// The width is settled first and the height derived from it. A page of 612 × 792 points gives 612
// / 72 × 250 = 2125 pixels, then 2125 × 792 / 612 = 2750. A page 200 points wide would give 694
// pixels and is raised to 1200, its height growing in proportion.
std::expected<RenderSize, std::string> ocr_render_size(float page_width, float page_height) {
  const auto refuse = [&] {
    char detail[128];
    std::snprintf(detail, sizeof detail, "dimensions de page impossibles à rendre (%g × %g points)",
                  static_cast<double>(page_width), static_cast<double>(page_height));
    return std::unexpected(render_error(detail));
  };
  // Comes before any arithmetic: a NaN would pass through the clamp into a conversion to int,
  // which is undefined, and a zero width would be divided by.
  if (!std::isfinite(page_width) || !std::isfinite(page_height) || page_width <= 0 || page_height <= 0)
    return refuse();
  const float target = std::clamp(page_width / 72.0f * kDotsPerInch, kMinWidth, kMaxWidth);
  const int width = static_cast<int>(target);
  // Uses the truncated pixel width, so that the proportions match the bitmap really drawn. The
  // value stays a double until the bounds are checked, since a huge height would not fit an int.
  const double height = std::round(static_cast<double>(width) * page_height / page_width);
  if (height < 1 || height > static_cast<double>(kMaxHeight) ||
      static_cast<double>(width) * height > static_cast<double>(kMaxPixels))
    return refuse();
  return RenderSize{width, static_cast<int>(height)};
}

// The one door to PendingOcr's fields.
class OcrStarter {
 public:
  // Requires a render callback that is valid during this call only; it is not kept. The engine is
  // kept as a pointer, so it must outlive the PendingOcr returned.
  static std::expected<PendingOcr, std::string> start(PdfEngine& engine, std::uint64_t document_key,
                                                      std::uint16_t page_index, float page_width, float page_height,
                                                      const GreyRender& render) {
    PendingOcr pending;
    pending.engine_ = &engine;
    pending.document_key_ = document_key;
    pending.page_index_ = page_index;
    pending.page_width_ = page_width;
    pending.page_height_ = page_height;
    // A hit skips sizing, drawing and recognition alike. The key holds neither the page's size nor
    // the way it was drawn, so whichever drawing was stored last under this key and page index
    // answers for both.
    if (auto cached = ocr_cache(engine).find(document_key, page_index)) {
      pending.cached_ = std::move(*cached);
      return pending;
    }
    auto size = ocr_render_size(page_width, page_height);
    if (!size) return std::unexpected(size.error());
    auto grey = render(*size);
    if (!grey) return std::unexpected(render_error(grey.error()));
    // Taken from the width drawn, not the nominal 250, because clamping changes the scale: 1200
    // pixels across 200 points are 432 dots per inch. It has to be worked out before the image is
    // moved to the workers.
    const int dots_per_inch = static_cast<int>(std::lround(static_cast<float>(grey->width) * 72.0f / page_width));
    pending.recognised_ = recognition_workers(engine).submit(std::move(*grey), dots_per_inch);
    return pending;
  }
};

// Both branches use up their source, the cached list by a move and the future by its get, which is
// why a second call is not allowed.
std::expected<std::vector<PageChar>, std::string> PendingOcr::get() {
  if (cached_) return std::move(*cached_);
  Recognised recognised = recognised_.get();
  // A failure is not stored, so a later request for the page tries again. A page on which nothing
  // was recognised is stored as an empty list and counts as a hit afterwards.
  if (!recognised) return std::unexpected(text::step_error("OCR impossible", recognised.error()));
  // Cleaning must precede ordering, because order_lines reads the first word of each line and
  // cleaning drops the lines that have none.
  std::vector<OcrLine> lines = clean_lines(std::move(*recognised));
  order_lines(lines);
  std::vector<PageChar> chars = synthesise_chars(lines, page_width_, page_height_);
  // The cache receives its own copy; the caller gets the original.
  ocr_cache(*engine_).store(document_key_, page_index_, chars);
  return chars;
}

std::expected<PendingOcr, std::string> start_rendered_ocr(PdfEngine& engine, std::uint64_t document_key,
                                                          std::uint16_t page_index, float page_width,
                                                          float page_height, const GreyRender& render) {
  return OcrStarter::start(engine, document_key, page_index, page_width, page_height, render);
}

std::expected<PendingOcr, std::string> start_page_ocr(PdfEngine& engine, std::uint64_t document_key,
                                                      const PdfPage& page, std::uint16_t page_index) {
  const auto& api = fpdf::pdfium();
  // The page's size is in points, 72 to the inch. The lambda may hold the page by reference
  // because start calls it before returning.
  return start_rendered_ocr(engine, document_key, page_index, api.FPDF_GetPageWidthF(page.get()),
                            api.FPDF_GetPageHeightF(page.get()),
                            [&](RenderSize size) { return render_grey(page, size); });
}

std::expected<std::vector<PageChar>, std::string> ocr_rendered_page(PdfEngine& engine, std::uint64_t document_key,
                                                                    std::uint16_t page_index, float page_width,
                                                                    float page_height, const GreyRender& render) {
  auto pending = start_rendered_ocr(engine, document_key, page_index, page_width, page_height, render);
  if (!pending) return std::unexpected(pending.error());
  return pending->get();
}

std::expected<std::vector<PageChar>, std::string> ocr_page(PdfEngine& engine, std::uint64_t document_key,
                                                           const PdfPage& page, std::uint16_t page_index) {
  auto pending = start_page_ocr(engine, document_key, page, page_index);
  if (!pending) return std::unexpected(pending.error());
  return pending->get();
}

}  // namespace vq::pdf
