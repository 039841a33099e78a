/*
 * Counts white-space separated words that hold a letter or digit, and decides from two such counts
 * whether the second is clearly larger.
 */
#include "reading_comparison.h"

#include "vq/text/unicode.h"

namespace vq::pdf {

std::size_t word_count(std::string_view text) {
  std::size_t words = 0;
  bool in_word = false;
  bool counted = false;
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t c = text::next_code_point(text, pos);
    if (text::is_white_space(c)) {
      in_word = false;
      continue;
    }
    if (!in_word) counted = false;
    in_word = true;
    if (!counted && text::is_alphanumeric(c)) {
      ++words;
      counted = true;
    }
  }
  return words;
}

bool reads_clearly_more(std::size_t second_words, std::size_t first_words) {
  constexpr std::size_t kAtLeastMore = 10;
  // Both margins must hold: 20 words need 30, while 100 need 125, since 110 * 4 stays below 100 *
  // 5.
  return second_words >= first_words + kAtLeastMore && second_words * 4 >= first_words * 5;
}

}  // namespace vq::pdf
