// OCR of a page without a usable text layer: render, recognise, order the
// lines, and synthesise one PageChar per recognised character, cached per
// (document key, page index) in the engine.
//
// Rendering runs on the caller's thread, under the engine call lock like
// every engine call; recognition runs on the engine's recognition workers,
// outside it, so that the next page can be rendered meanwhile. The cache's
// mutex is held only to look up and to store, never while rendering or
// recognising.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <future>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/document.h"
#include "poppler/poppler_reading.h"
#include "ocr/recognition_workers.h"
#include "vq/pdf/engine.h"
#include "vq/pdf/page_char.h"
#include "vq/pdf/recogniser.h"

namespace vq::pdf {

// A page's OCR once its rendering is done: the characters from the cache,
// or a recognition under way.
class PendingOcr {
 public:
  // Waits for the recognition, then synthesises the characters and caches
  // them. Error: "OCR impossible : …". Requires: called once.
  [[nodiscard]] std::expected<std::vector<PageChar>, std::string> get();

 private:
  friend class OcrStarter;
  PendingOcr() = default;
  PdfEngine* engine_ = nullptr;
  std::uint64_t document_key_ = 0;
  std::uint16_t page_index_ = 0;
  float page_width_ = 0, page_height_ = 0;
  std::optional<std::vector<PageChar>> cached_;
  std::future<Recognised> recognised_;
};

// Errors: "Rendu OCR : …", "OCR impossible : …".
[[nodiscard]] std::expected<std::vector<PageChar>, std::string> ocr_page(PdfEngine& engine, std::uint64_t document_key,
                                                                         const PdfPage& page, std::uint16_t page_index);

struct RenderSize {
  int width = 0;
  int height = 0;
};

// Draws a page at the size asked for, in grey; the error is a detail that
// "Rendu OCR : " is put before.
using GreyRender = std::function<std::expected<GreyImage, std::string>(RenderSize)>;

// ocr_page in two steps, for a caller that renders the next page while this
// one is recognised: the rendering now (error: "Rendu OCR : …"), the rest
// in PendingOcr::get.
[[nodiscard]] std::expected<PendingOcr, std::string> start_page_ocr(PdfEngine& engine, std::uint64_t document_key,
                                                                    const PdfPage& page, std::uint16_t page_index);

// As ocr_page, with the page drawn by `render` instead of by PDFium, for a
// page that PDFium cannot read whole and so would draw without what it
// misses. The result shares ocr_page's cache.
[[nodiscard]] std::expected<std::vector<PageChar>, std::string> ocr_rendered_page(PdfEngine& engine,
                                                                                  std::uint64_t document_key,
                                                                                  std::uint16_t page_index,
                                                                                  float page_width, float page_height,
                                                                                  const GreyRender& render);

[[nodiscard]] std::expected<PendingOcr, std::string> start_rendered_ocr(PdfEngine& engine,
                                                                        std::uint64_t document_key,
                                                                        std::uint16_t page_index, float page_width,
                                                                        float page_height, const GreyRender& render);

// 250 dots per inch, the width held between 1200 and 3000 pixels, the height
// following the page's proportions. "Rendu OCR : …" for a page whose box is
// empty, not finite, or so narrow or tall that the bitmap would be absurd.
[[nodiscard]] std::expected<RenderSize, std::string> ocr_render_size(float page_width, float page_height);

// Words kept: finite boxes and text that is valid UTF-8 and not blank (the
// text is trimmed). Lines left without words are dropped.
[[nodiscard]] std::vector<OcrLine> clean_lines(std::vector<OcrLine> lines);

// Top to bottom; lines whose first words' tops lie within 0.005 of the
// highest line of their band read left to right. Stable.
void order_lines(std::vector<OcrLine>& lines);

// Relative width of one character, to share a word's box among its letters.
[[nodiscard]] float char_width_weight(char32_t c);

// The page's characters: CR LF between lines and a space between words, as
// generated separators; word boxes scaled to the page (width, height points).
[[nodiscard]] std::vector<PageChar> synthesise_chars(std::span<const OcrLine> lines, float page_width,
                                                     float page_height);

}  // namespace vq::pdf
