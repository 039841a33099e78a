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
#include "vq/records/char_index.h"
#include "vq/records/page_rect.h"

namespace vq::pdf {

// One line of a range of characters; `first` is the character that opened it.
struct RangeRect {
  records::PageRect rect;
  records::CharIndex first;
  bool operator==(const RangeRect&) const = default;
};

// Characters start..end (end excluded, clamped to the list), one rectangle
// per run of characters on one line read left to right, in opening order.
[[nodiscard]] std::vector<RangeRect> char_range_rects(std::span<const PageChar> chars, records::CharIndex start,
                                                      records::CharIndex end);

// The word boxes of one page, OCR included, as the interface draws them.
// Errors: those of opening the document, "Page introuvable : …", and those of
// reading the page.
[[nodiscard]] std::expected<std::vector<records::ViewRect>, std::string> page_word_rects(EngineSession& session,
                                                                                         std::span<const std::byte> pdf,
                                                                                         std::uint16_t page_index);

}  // namespace vq::pdf
