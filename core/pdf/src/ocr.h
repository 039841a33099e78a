// OCR of a page without a usable text layer: render, recognise, order the
// lines, and synthesise one PageChar per recognised character, cached per
// (document key, page index) in the engine.
//
// Runs on the caller's thread. The cache's mutex is held only to look up and
// to store, never while rendering or recognising; recognition holds the
// engine call lock, so recognitions never overlap.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "document.h"
#include "poppler_reading.h"
#include "vq/pdf/engine.h"
#include "vq/pdf/page_char.h"
#include "vq/pdf/recogniser.h"

namespace vq::pdf {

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

// As ocr_page, with the page drawn by `render` instead of by PDFium, for a
// page that PDFium cannot read whole and so would draw without what it
// misses. The result shares ocr_page's cache.
[[nodiscard]] std::expected<std::vector<PageChar>, std::string> ocr_rendered_page(PdfEngine& engine,
                                                                                  std::uint64_t document_key,
                                                                                  std::uint16_t page_index,
                                                                                  float page_width, float page_height,
                                                                                  const GreyRender& render);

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
