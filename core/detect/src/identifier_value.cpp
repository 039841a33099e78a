// Reading the identifier value written right after a field label.
#include <optional>

#include "letters.h"
#include "vq/detect/fields.h"
#include "vq/text/unicode.h"

namespace vq::detect {
namespace {

using detail::is_ascii_digit;
using detail::is_ascii_letter;
using detail::is_ascii_upper;

// The run of characters from `start` to the next White_Space character, and
// the same run without its trailing ( ) , . : ; ».
struct Token {
  std::size_t raw = 0;      // bytes
  std::size_t trimmed = 0;  // bytes
  std::string_view text;    // the trimmed form

  bool cut() const { return trimmed < raw; }
};

bool is_closing_punctuation(char32_t c) {
  return c == '(' || c == ')' || c == ',' || c == '.' || c == ':' || c == ';' || c == U'\u00BB';
}

Token token_at(std::string_view text, std::size_t start) {
  Token t;
  std::size_t end = start;
  while (end < text.size()) {
    std::size_t next = end;
    if (text::is_white_space(text::next_code_point(text, next))) break;
    end = next;
  }
  std::size_t trimmed_end = end;
  while (trimmed_end > start) {
    std::size_t prev = trimmed_end;
    if (!is_closing_punctuation(text::previous_code_point(text, prev))) break;
    trimmed_end = prev;
  }
  t.raw = end - start;
  t.trimmed = trimmed_end - start;
  t.text = text.substr(start, t.trimmed);
  return t;
}

bool only_value_characters(std::string_view s) {
  for (const char c : s) {
    if (!is_ascii_letter(c) && !is_ascii_digit(c) && c != '-' && c != '.' && c != '/') return false;
  }
  return true;
}

bool only_capitals_and_digits(std::string_view s) {
  for (const char c : s) {
    if (!is_ascii_upper(c) && !is_ascii_digit(c)) return false;
  }
  return true;
}

bool only_capitals(std::string_view s) {
  for (const char c : s) {
    if (!is_ascii_upper(c)) return false;
  }
  return true;
}

bool has_digit_in(std::string_view s) {
  for (const char c : s) {
    if (is_ascii_digit(c)) return true;
  }
  return false;
}

std::size_t letters_and_digits(std::string_view s) {
  std::size_t n = 0;
  for (const char c : s) {
    if (is_ascii_letter(c) || is_ascii_digit(c)) ++n;
  }
  return n;
}

bool is_blank_at(std::string_view text, std::size_t at) { return at < text.size() && text[at] == ' '; }

}  // namespace

std::optional<std::size_t> read_identifier_value(std::string_view text, std::size_t pos) {
  if (pos > text.size()) return std::nullopt;
  const Token first = token_at(text, pos);
  if (first.trimmed == 0) return std::nullopt;
  // Any other character, a non-ASCII letter included, refuses the value.
  if (!only_value_characters(first.text)) return std::nullopt;

  std::size_t count = letters_and_digits(first.text);
  bool has_digit = has_digit_in(first.text);
  auto result = [&](std::size_t length) -> std::optional<std::size_t> {
    if (has_digit && count >= 3) return pos + length;
    return std::nullopt;
  };
  if (first.cut()) return result(first.trimmed);

  std::size_t c = first.raw;
  // A short group of capitals may stand before the number: 'AB 123456'.
  if (!has_digit && first.trimmed <= 3 && only_capitals(first.text) && is_blank_at(text, pos + c)) {
    const Token second = token_at(text, pos + c + 1);
    if (has_digit_in(second.text) && only_value_characters(second.text)) {
      c += 1 + second.trimmed;
      count += letters_and_digits(second.text);
      has_digit = true;
      if (second.cut()) return result(c);
    }
  }

  // Further groups after one blank each: 'AB CD 12', '123 456 789'.
  while (is_blank_at(text, pos + c)) {
    const Token next = token_at(text, pos + c + 1);
    if (next.trimmed < 1 || next.trimmed > 9 || !only_capitals_and_digits(next.text)) break;
    const bool digit = has_digit_in(next.text);
    // Letters alone join only before the first digit, and are short.
    if (!digit && (has_digit || next.trimmed > 3)) break;
    c += 1 + next.trimmed;
    count += next.trimmed;
    has_digit = has_digit || digit;
    if (next.cut()) break;
  }
  return result(c);
}

}  // namespace vq::detect
