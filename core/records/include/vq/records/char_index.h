// A position in a text counted in characters, never in bytes.
//
// On a PDF page (a text layer or text read by OCR) it indexes the page's
// list of characters, one per character the engine reports, generated
// separators included. In an Office, text or CSV block it counts the Unicode
// scalar values of the block's text from its start. Both are character
// indexes: a range of them is end exclusive. The detection engine works in
// byte offsets of UTF-8 text; a finding's offsets become character indexes
// where the finding becomes a record, and the explicit constructor is there
// so that a byte offset cannot slip into one unconverted.
//
// A plain value: safe to use from any number of threads.
#pragma once

#include <compare>
#include <cstddef>

namespace vq::records {

struct CharIndex {
  std::size_t value = 0;

  [[nodiscard]] constexpr CharIndex() = default;
  constexpr explicit CharIndex(std::size_t index) : value(index) {}

  friend constexpr auto operator<=>(CharIndex, CharIndex) = default;
};

}  // namespace vq::records
