/*
 * Joins character boxes into larger rectangles, one per line piece for a character range and one
 * per word for a whole page. Both walks go through the characters once in reading order and grow
 * the current rectangle while the next box stays on its line and does not jump back to the left.
 * Range rectangles keep the y axis of the character boxes, while word boxes are flipped to measure
 * from the page's top.
 */
#include "vq/pdf/rects.h"

#include <algorithm>
#include <cmath>

#include "allocation_guard.h"
#include "document.h"
#include "page_chars.h"
#include "word_boxes.h"
#include "vq/text/unicode.h"

namespace vq::pdf {
namespace {

// Union where a NaN coordinate on one side yields to the other side's value.
float low(float a, float b) { return std::isnan(a) ? b : std::isnan(b) ? a : std::min(a, b); }
float high(float a, float b) { return std::isnan(a) ? b : std::isnan(b) ? a : std::max(a, b); }

Box unite(const Box& a, const Box& b) { return Box{low(a.x0, b.x0), low(a.y0, b.y0), high(a.x1, b.x1), high(a.y1, b.y1)}; }

bool blank(const PageChar& c) { return text::trim(c.text).empty(); }

}  // namespace

std::vector<RangeRect> char_range_rects(std::span<const PageChar> chars, std::size_t start, std::size_t end) {
  std::vector<RangeRect> rects;
  const std::size_t stop = std::min(end, chars.size());
  for (std::size_t i = start; i < stop; ++i) {
    const PageChar& c = chars[i];
    if (!c.box) continue;
    // Blanks cannot open the first rectangle, so the index kept with it is that of a visible
    // character.
    if (rects.empty() && blank(c)) continue;
    const Box& b = *c.box;
    if (!rects.empty()) {
      RangeRect& last = rects.back();
      const float height = std::max(b.y1 - b.y0, 1.0f);
      const float centre_gap = std::abs((b.y0 + b.y1) / 2 - (last.y0 + last.y1) / 2);
      // For a box 10 high, the centres must lie less than 5 apart. The negated test lets a NaN
      // left edge join, and unite then keeps the known edge.
      if (centre_gap < height / 2 && !(b.x0 < last.x0 - 1.0f)) {
        const Box u = unite(Box{last.x0, last.y0, last.x1, last.y1}, b);
        last.x0 = u.x0;
        last.y0 = u.y0;
        last.x1 = u.x1;
        last.y1 = u.y1;
        continue;
      }
    }
    rects.push_back(RangeRect{b.x0, b.y0, b.x1, b.y1, i});
  }
  return rects;
}

std::vector<WordBox> word_boxes(std::span<const PageChar> chars, float page_height) {
  std::vector<Box> words;
  std::optional<Box> word;
  const auto flush = [&] {
    if (word) words.push_back(*word);
    word.reset();
  };
  for (const PageChar& c : chars) {
    if (c.generated || blank(c) || !c.box) {
      flush();
      continue;
    }
    const Box& b = *c.box;
    if (word) {
      const float hmax = std::max({word->y1 - word->y0, b.y1 - b.y0, 1.0f});
      const float centre_gap = std::abs((b.y0 + b.y1) / 2 - (word->y0 + word->y1) / 2);
      // With a height of 10, a gap of 3 continues the word and a gap of 4 starts another, even
      // when no blank character lies between.
      if (centre_gap < hmax * 0.5f && !(b.x0 < word->x0 - 1.0f) && b.x0 - word->x1 < hmax * 0.35f) {
        word = unite(*word, b);
        continue;
      }
      flush();
    }
    word = b;
  }
  // The last word has no character after it to close it.
  flush();

  std::vector<WordBox> boxes;
  boxes.reserve(words.size());
  // On a page 800 high, a box from y 700 to 712 gets the top 88 and the height 12.
  for (const Box& b : words) boxes.push_back(WordBox{b.x0, page_height - b.y1, b.x1 - b.x0, b.y1 - b.y0});
  return boxes;
}

static std::expected<std::vector<WordBox>, std::string> page_word_rects_unguarded(PdfEngine& engine, std::span<const std::byte> pdf,
                                                                 std::uint16_t page_index) {
  auto document = open_pdf(pdf);
  if (!document) return std::unexpected(document.error());
  auto page = document->load_page(page_index);
  if (!page) return std::unexpected(page.error());
  const float page_height = fpdf::pdfium().FPDF_GetPageHeightF(page->get());
  // page_chars falls back on OCR when the layer draws no text, so a scanned page can yield words
  // too.
  auto read = page_chars(engine, document_key(pdf), *page, page_index);
  if (!read) return std::unexpected(read.error());

  return word_boxes(read->chars, page_height);
}

std::expected<std::vector<WordBox>, std::string> page_word_rects(PdfEngine& engine, std::span<const std::byte> pdf, std::uint16_t page_index) {
  return without_allocation_failure([&] { return page_word_rects_unguarded(engine, pdf, page_index); });
}

}  // namespace vq::pdf
