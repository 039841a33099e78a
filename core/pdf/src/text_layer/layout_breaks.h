// Words that the layout breaks in a page's reading: a line-end hyphen or a
// soft hyphen before the word goes on on the next line ("Vander-⏎meersch"),
// a space the engine inferred between two pieces of one word drawn apart
// (two text objects or two fonts, a change of character or word spacing in
// the middle: "Bel" + "trami"), the pieces touching on the page, and the
// spaces it inferred between the letters of a letter-spaced word.
// Detection, term matching and the export verification read such words
// whole.
//
// Pure functions of their arguments; any thread.
#pragma once

#include <algorithm>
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
// ascending order: the inferred spaces of a letter-spaced word (as
// letter_spacing_breaks finds them); an inferred space between two letters
// whose boxes touch;
// a soft hyphen or U+0002 (PDFium's reading of a line-end hyphen) between
// letters, with any line break after it; "-" followed by a line break and a
// lower-case letter, with that line break. A "-" before an upper-case
// letter stays ("Jean-⏎Pierre" reads "Jean-Pierre"). Blanking their text
// reads the words whole while every character keeps its index.
[[nodiscard]] std::vector<std::size_t> layout_break_chars(std::span<const PageChar> chars);

// The inferred spaces inside letter-spaced words ("D u r a n d"): four
// letters or more, each alone between spaces the engine inferred, on one
// line, evenly spaced and no further apart than the letters are high.
// `is_letter(i)`, `is_inferred_space(i)` and `box_of(i)` (an optional
// PageRect) describe character i of `count`. Ascending.
template <class IsLetter, class IsInferredSpace, class BoxOf>
[[nodiscard]] std::vector<std::size_t> letter_spacing_breaks(std::size_t count, const IsLetter& is_letter,
                                                             const IsInferredSpace& is_inferred_space,
                                                             const BoxOf& box_of) {
  constexpr std::size_t kLeastLetters = 4;
  std::vector<std::size_t> breaks;
  const auto alone = [&](std::size_t i) { return is_letter(i) && (i + 1 >= count || !is_letter(i + 1)); };
  for (std::size_t i = 0; i < count; ++i) {
    if (!alone(i) || (i > 0 && is_letter(i - 1))) continue;
    std::vector<std::size_t> letters{i};
    while (letters.back() + 2 < count && is_inferred_space(letters.back() + 1) && alone(letters.back() + 2))
      letters.push_back(letters.back() + 2);
    i = letters.back();
    if (letters.size() < kLeastLetters) continue;
    float least = 0, most = 0, height = 0;
    bool even = true;
    for (std::size_t k = 1; k < letters.size() && even; ++k) {
      const auto a = box_of(letters[k - 1]), b = box_of(letters[k]);
      if (!a || !b) {
        even = false;
        break;
      }
      const float h = std::min(a->y1 - a->y0, b->y1 - b->y0);
      const float gap = b->x0 - a->x1;
      const float overlap = std::min(a->y1, b->y1) - std::max(a->y0, b->y0);
      if (h <= 0 || overlap < h / 2 || gap < -h / 4 || gap > h) even = false;
      least = k == 1 ? gap : std::min(least, gap);
      most = k == 1 ? gap : std::max(most, gap);
      height = std::max(height, h);
    }
    if (!even || most - least > 0.3f * height) continue;
    for (std::size_t k = 0; k + 1 < letters.size(); ++k) breaks.push_back(letters[k] + 1);
  }
  return breaks;
}

// The text of the characters with those of `breaks` (ascending) left out.
[[nodiscard]] std::string without_layout_breaks(std::span<const PageChar> chars, std::span<const std::size_t> breaks);

}  // namespace vq::pdf
