/*
 * Scans text for character classes and cuts it into words. The code point loops have no increment
 * of their own, since decoding a character moves the position on; white_space_words builds on
 * runs_between.
 */
#include "letters.h"

namespace vq::detect::detail {

std::string digits_only(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (is_ascii_digit(c)) out.push_back(c);
  }
  return out;
}

bool has_lower_case_letter(std::string_view word) {
  for (std::size_t pos = 0; pos < word.size();) {
    if (is_lower_case_letter(text::next_code_point(word, pos))) return true;
  }
  return false;
}

// With n = 0 the answer is true and nothing is read.
bool has_at_least(std::string_view s, std::size_t n, bool (*pred)(char32_t)) {
  std::size_t found = 0;
  for (std::size_t pos = 0; pos < s.size() && found < n;) {
    if (pred(text::next_code_point(s, pos))) ++found;
  }
  return found >= n;
}

std::vector<text::ByteSpan> runs_between(std::string_view s, bool (*is_separator)(char32_t)) {
  std::vector<text::ByteSpan> runs;
  std::size_t pos = 0;
  std::size_t run_start = std::string_view::npos;
  while (pos < s.size()) {
    // Kept before decoding moves pos, so a run ends where its separator begins, however many bytes
    // that takes: "ab  c" cut at blanks gives {0, 2} and {4, 5}.
    const std::size_t at = pos;
    const bool separator = is_separator(text::next_code_point(s, pos));
    if (separator && run_start != std::string_view::npos) {
      runs.push_back({run_start, at});
      run_start = std::string_view::npos;
    } else if (!separator && run_start == std::string_view::npos) {
      run_start = at;
    }
  }
  // A run that reaches the end of the text has no separator to close it.
  if (run_start != std::string_view::npos) runs.push_back({run_start, s.size()});
  return runs;
}

std::vector<std::string_view> white_space_words(std::string_view s) {
  std::vector<std::string_view> words;
  for (const text::ByteSpan w : runs_between(s, text::is_white_space)) words.push_back(w.in(s));
  return words;
}

std::string join_words(const std::vector<std::string_view>& words) {
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) out += ' ';
    out += words[i];
  }
  return out;
}

}  // namespace vq::detect::detail
