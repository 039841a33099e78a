// One character of a PDF page (text layer or OCR output), the document key
// that identifies a document's bytes, the page text built from a page's
// characters, and which characters belong to words.
//
// Plain values and pure functions: safe to use from any number of threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vq/records/page_rect.h"

namespace vq::pdf {

struct Point {
  float x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

struct PageChar {
  std::string text;                       // one character, UTF-8
  // x0 <= x1 and y0 <= y1; absent for generated characters or when unreadable.
  std::optional<records::PageRect> box = std::nullopt;
  std::optional<Point> origin = std::nullopt;
  float size = 0;              // font size in points, negative under a mirrored matrix
  float angle = 0;             // degrees
  bool generated = false;      // inferred by the engine, or a separator added by OCR
  bool bold = false;
  bool italic = false;
  bool serif = false;
  bool operator==(const PageChar&) const = default;
};

// SipHash-1-3 with both keys 0 over the byte length (u64, little-endian)
// followed by the bytes. Identifies a document in the OCR cache.
[[nodiscard]] std::uint64_t document_key(std::span<const std::byte> bytes);

struct PageText {
  std::string text;
  // offsets[i]: where character i starts in text; offsets.back() == text.size().
  std::vector<std::size_t> offsets;
};

[[nodiscard]] PageText page_text_with_offsets(std::span<const PageChar> chars);

// The same text, for a caller that needs no offsets.
[[nodiscard]] std::string page_text(std::span<const PageChar> chars);

// Whether one character of a page belongs to a word, for extending a hand
// selection to whole words: not generated, not empty, and made only of
// letters, numbers, '-', '\'' or U+2019.
[[nodiscard]] bool is_word_like(std::string_view char_text, bool generated);

}  // namespace vq::pdf
