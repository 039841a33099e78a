/*
 * Merges the boxes of single characters into rectangles, either per line for a range of text or
 * per word for a whole page. Both merges take the characters in the order given and compare each
 * box only with the rectangle being built. Range rectangles stay in page coordinates, while word
 * boxes are converted to view coordinates with the page's height. page_word_rects opens the
 * document, reads the characters through page_chars and passes them to word_boxes.
 */
#include "vq/pdf/rects.h"

#include <algorithm>
#include <cmath>

#include "engine/allocation_guard.h"
#include "text_layer/blank_text.h"
#include "text_layer/compact_page.h"
#include "engine/document.h"
#include "text_layer/page_chars.h"
#include "text_layer/word_boxes.h"
#include "vq/text/unicode.h"

namespace vq::pdf {
namespace {

// Union where a NaN coordinate on one side yields to the other side's value.
float low(float a, float b) { return std::isnan(a) ? b : std::isnan(b) ? a : std::min(a, b); }
float high(float a, float b) { return std::isnan(a) ? b : std::isnan(b) ? a : std::max(a, b); }

// Each edge is settled on its own, so a box with one NaN edge still contributes the other three.
records::PageRect unite(const records::PageRect& a, const records::PageRect& b) {
  return records::PageRect{low(a.x0, b.x0), low(a.y0, b.y0), high(a.x1, b.x1), high(a.y1, b.y1)};
}

bool blank(const PageChar& c) { return is_blank_text(c.text); }

// One rule for both forms of a page's characters: `box_of(i)` is null or
// empty for a character without a box.
template <class BoxOf, class BlankAt>
std::vector<RangeRect> range_rects(std::size_t count, records::CharIndex start, records::CharIndex end,
                                   const BoxOf& box_of, const BlankAt& blank_at) {
  std::vector<RangeRect> rects;
  // `end` is exclusive and cut to the page's length; a start at or past it gives no rectangle.
  const std::size_t stop = std::min(end.value, count);
  for (std::size_t i = start.value; i < stop; ++i) {
    const auto box = box_of(i);
    if (!box) continue;
    // Blanks are skipped only ahead of the first rectangle; later ones are treated like any other
    // character.
    if (rects.empty() && blank_at(i)) continue;
    const records::PageRect& b = *box;
    if (!rects.empty()) {
      records::PageRect& last = rects.back().rect;
      const float height = std::max(b.y1 - b.y0, 1.0f);
      const float centre_gap = std::abs((b.y0 + b.y1) / 2 - (last.y0 + last.y1) / 2);
      // Same line when the centres lie less than half the new box's height apart and the box does
      // not start more than 1 unit left of the rectangle. Against a rectangle from y 98 to 112, a
      // box from 100 to 112 has a gap of 1, under 6, and joins; one from 84 to 96 has a gap of 15
      // and starts a new rectangle.
      if (centre_gap < height / 2 && !(b.x0 < last.x0 - 1.0f)) {
        last = unite(last, b);
        continue;
      }
    }
    rects.push_back(RangeRect{b, records::CharIndex{i}});
  }
  return rects;
}

}  // namespace

std::vector<RangeRect> char_range_rects(std::span<const PageChar> chars, records::CharIndex start,
                                        records::CharIndex end) {
  return range_rects(
      chars.size(), start, end,
      [&](std::size_t i) { return chars[i].box ? &*chars[i].box : nullptr; },
      [&](std::size_t i) { return blank(chars[i]); });
}

std::vector<RangeRect> char_range_rects(const CompactPage& page, records::CharIndex start, records::CharIndex end) {
  return range_rects(
      page.size(), start, end, [&](std::size_t i) { return page.box(i); },
      [&](std::size_t i) { return page.blank(i); });
}

std::vector<records::ViewRect> word_boxes(std::span<const PageChar> chars, float page_height) {
  std::vector<records::PageRect> words;
  std::optional<records::PageRect> word;
  // Does nothing when no word is open, so a run of separators adds no boxes.
  const auto flush = [&] {
    if (word) words.push_back(*word);
    word.reset();
  };
  for (const PageChar& c : chars) {
    if (c.generated || blank(c) || !c.box) {
      flush();
      continue;
    }
    const records::PageRect& b = *c.box;
    if (word) {
      const float hmax = std::max({word->y1 - word->y0, b.y1 - b.y0, 1.0f});
      const float centre_gap = std::abs((b.y0 + b.y1) / 2 - (word->y0 + word->y1) / 2);
      // The horizontal gap must also stay under 0.35 of the taller height. With height 12 the
      // limit is 4.2: after a word ending at x 50, a character at 53 joins and one at 55 starts a
      // new word. Overlapping boxes give a negative gap and pass this test.
      if (centre_gap < hmax * 0.5f && !(b.x0 < word->x0 - 1.0f) && b.x0 - word->x1 < hmax * 0.35f) {
        word = unite(*word, b);
        continue;
      }
      flush();
    }
    word = b;
  }
  // The last word may have no separator after it to close it.
  flush();

  std::vector<records::ViewRect> boxes;
  boxes.reserve(words.size());
  // Converted only after grouping, so the tests above all work in page coordinates.
  for (const records::PageRect& b : words) boxes.push_back(records::view_rect(b, page_height));
  return boxes;
}

static std::expected<std::vector<records::ViewRect>, std::string> page_word_rects_unguarded(
    PdfEngine& engine, std::span<const std::byte> pdf, std::uint16_t page_index) {
  auto document = open_pdf(pdf);
  if (!document) return std::unexpected(document.error());
  auto page = document->load_page(page_index);
  if (!page) return std::unexpected(page.error());
  const float page_height = fpdf::pdfium().FPDF_GetPageHeightF(page->get());
  auto read = page_chars(engine, document_key(pdf), *page, page_index);
  if (!read) return std::unexpected(read.error());

  return word_boxes(read->chars, page_height);
}

std::expected<std::vector<records::ViewRect>, std::string> page_word_rects(EngineSession& session,
                                                                           std::span<const std::byte> pdf,
                                                                           std::uint16_t page_index) {
  return without_allocation_failure([&] { return page_word_rects_unguarded(session.engine(), pdf, page_index); });
}

}  // namespace vq::pdf
