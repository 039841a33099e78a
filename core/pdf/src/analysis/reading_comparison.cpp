/*
 * Compares two readings of a page by counting their words and by searching the folded key of one
 * for each word of the other.
 */
#include "analysis/reading_comparison.h"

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
    // A run counts once, at its first letter or digit: "-- a1" gives 1.
    if (!in_word) counted = false;
    in_word = true;
    if (!counted && text::is_alphanumeric(c)) {
      ++words;
      counted = true;
    }
  }
  return words;
}

std::string reading_key(std::string_view text) { return text::match_key(text); }

bool holds_words_missing_from(std::string_view second, std::string_view first_key) {
  std::size_t pos = 0;
  while (pos < second.size()) {
    while (pos < second.size()) {
      std::size_t next = pos;
      if (!text::is_white_space(text::next_code_point(second, next))) break;
      pos = next;
    }
    const std::size_t start = pos;
    while (pos < second.size()) {
      std::size_t next = pos;
      if (text::is_white_space(text::next_code_point(second, next))) break;
      pos = next;
    }
    if (pos == start) continue;
    const std::string key = text::match_key(second.substr(start, pos - start));
    // The search is by substring, so "art" counts as held when the key contains "party"; a word of
    // punctuation alone has an empty key and is passed over.
    if (!key.empty() && first_key.find(key) == std::string_view::npos) return true;
  }
  return false;
}

bool reads_clearly_more(std::size_t second_words, std::size_t first_words) {
  constexpr std::size_t kAtLeastMore = 10;
  // Up to 40 first words the margin of ten decides, beyond that the quarter: 20 needs 30, 100
  // needs 125.
  return second_words >= first_words + kAtLeastMore && second_words * 4 >= first_words * 5;
}

}  // namespace vq::pdf
