// Letters, cases and word runs as the detection rules read them: one
// definition, so that a value cut into words by one rule is cut the same way
// by the rule that looks for it again or groups it with others.
//
// Pure functions: safe to call from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "vq/text/regex.h"
#include "vq/text/unicode.h"

namespace vq::detect::detail {

// ASCII is settled without the Unicode tables, which the rules ask about
// every character of long texts.
[[nodiscard]] inline bool is_letter(char32_t c) {
  return c < 0x80 ? ((c | 0x20) >= U'a' && (c | 0x20) <= U'z') : text::is_alphabetic(c);
}
[[nodiscard]] inline bool is_upper_case_letter(char32_t c) { return c < 0x80 ? (c >= U'A' && c <= U'Z') : text::is_uppercase(c); }
[[nodiscard]] inline bool is_lower_case_letter(char32_t c) { return c < 0x80 ? (c >= U'a' && c <= U'z') : text::is_lowercase(c); }

// One byte read as ASCII, for the identifiers, which are written in ASCII.
[[nodiscard]] inline bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
[[nodiscard]] inline bool is_ascii_upper(char c) { return c >= 'A' && c <= 'Z'; }
[[nodiscard]] inline bool is_ascii_letter(char c) { return is_ascii_upper(c) || (c >= 'a' && c <= 'z'); }

// The ASCII digits of the text, in order.
[[nodiscard]] std::string digits_only(std::string_view text);

// Letters and digits of a folded form (ASCII digits, Unicode numbers).
[[nodiscard]] inline bool is_letter_or_digit(char32_t c) { return text::is_alphanumeric(c); }

[[nodiscard]] bool has_lower_case_letter(std::string_view word);

// Whether at least `n` characters of `s` satisfy `pred`; reads no further
// than the n-th of them.
[[nodiscard]] bool has_at_least(std::string_view s, std::size_t n, bool (*pred)(char32_t));

// The maximal runs of characters of `s` that are not separators, as byte
// spans of `s`, left to right.
[[nodiscard]] std::vector<text::ByteSpan> runs_between(std::string_view s, bool (*is_separator)(char32_t));

// The words of `s` between runs of Unicode white space, as views into `s`.
[[nodiscard]] std::vector<std::string_view> white_space_words(std::string_view s);

// The words, joined by single blanks.
[[nodiscard]] std::string join_words(const std::vector<std::string_view>& words);

}  // namespace vq::detect::detail
