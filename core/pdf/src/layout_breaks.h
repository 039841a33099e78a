// Words that the layout breaks in a page's reading: a line-end hyphen or a
// soft hyphen before the word goes on on the next line ("Vander-⏎meersch"),
// and a space the engine inferred between two pieces of one word drawn
// apart (two text objects or two fonts, a change of character or word
// spacing in the middle: "Bel" + "trami"), the pieces touching on the page.
// Detection, term matching and the export verification read such words
// whole.
//
// Pure functions of their arguments; any thread.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vq/pdf/page_char.h"

namespace vq::pdf {

// Whether two drawn characters of one line touch: the second starts no
// further after the first than a fifth of their height (less than a space
// between words leaves), and not before it.
[[nodiscard]] bool pieces_touch(const records::PageRect& first, const records::PageRect& second);

// The indexes of the characters that break a word in the layout, in
// ascending order: an inferred space between two letters whose boxes touch;
// a soft hyphen or U+0002 (PDFium's reading of a line-end hyphen) between
// letters, with any line break after it; "-" followed by a line break and a
// lower-case letter, with that line break. A "-" before an upper-case
// letter stays ("Jean-⏎Pierre" reads "Jean-Pierre"). Blanking their text
// reads the words whole while every character keeps its index.
[[nodiscard]] std::vector<std::size_t> layout_break_chars(std::span<const PageChar> chars);

// The text of the characters with those of `breaks` (ascending) left out.
[[nodiscard]] std::string without_layout_breaks(std::span<const PageChar> chars, std::span<const std::size_t> breaks);

}  // namespace vq::pdf
