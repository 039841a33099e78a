// Rectangles from a page's characters: one per line for a range of
// characters (what a finding covers), and one per word for the interface's
// word snapping.
//
// char_range_rects is pure. page_word_rects runs under the caller's engine
// session and may fill the engine's OCR cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "vq/pdf/engine.h"
#include "vq/pdf/page_char.h"

namespace vq::pdf {

// Page space (points, origin bottom-left, y up); `first` is the index of the
// character that opened the rectangle.
struct RangeRect {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::size_t first = 0;
  bool operator==(const RangeRect&) const = default;
};

// Interface space: points, y measured down from the page's top edge.
struct WordBox {
  float x = 0, y = 0, w = 0, h = 0;
  bool operator==(const WordBox&) const = default;
};

// Characters start..end (end excluded, clamped to the list), one rectangle
// per run of characters on one line read left to right, in opening order.
std::vector<RangeRect> char_range_rects(std::span<const PageChar> chars, std::size_t start, std::size_t end);

// The word boxes of one page, OCR included. Errors: those of opening the
// document, "Page introuvable : …", and those of reading the page.
std::expected<std::vector<WordBox>, std::string> page_word_rects(EngineSession& session, std::span<const std::byte> pdf,
                                                                 std::uint16_t page_index);

}  // namespace vq::pdf
