// Generalised cell values.
#include "vq/office/cell_generalisation.h"

#include <cmath>
#include <cstdlib>
#include <fmt/core.h>
#include <vector>

#include "vq/text/regex.h"
#include "vq/text/unicode.h"

namespace vq::office {
namespace {

// Built-in patterns: one that does not compile is a programming error.
text::Regex built_in(std::string_view pattern) {
  auto compiled = text::Regex::compile(pattern);
  if (!compiled) std::abort();
  return std::move(*compiled);
}

// Day/month/year (groups 1-3), year-month-day (4-6), or a year alone (7);
// years from 1900 to 2099.
const text::Regex& date_pattern() {
  static const text::Regex pattern = built_in(
      R"(\b(\d{1,2})[/.\-](\d{1,2})[/.\-]((?:19|20)\d{2})\b|\b((?:19|20)\d{2})-(\d{2})-(\d{2})\b|\b((?:19|20)\d{2})\b)");
  return pattern;
}

const text::Regex& postal_code_pattern() {
  static const text::Regex pattern = built_in(R"(\b(\d{5})\b)");
  return pattern;
}

// The number a run of decimal digits writes (any script's digits).
int digits_value(std::string_view digits) {
  int value = 0;
  for (std::size_t pos = 0; pos < digits.size();) {
    value = value * 10 + text::decimal_digit_value(text::next_code_point(digits, pos));
  }
  return value;
}

std::optional<std::string> date_part(std::string_view t, bool keep_month) {
  const auto match = date_pattern().find(t);
  if (!match) return std::nullopt;
  std::string_view year;
  std::optional<std::string_view> month;
  if (const auto y = match->group(3)) {
    year = y->in(t);
    month = match->group(2)->in(t);
  } else if (const auto y2 = match->group(4)) {
    year = y2->in(t);
    month = match->group(5)->in(t);
  } else {
    year = match->group(7)->in(t);
  }
  // A month above 12 is the day of a month-first date (12/25/2021): keeping
  // it would show the day, so only the year is kept.
  if (!keep_month || !month || digits_value(*month) > 12) return std::string(year);
  const std::string padding(text::char_count(*month) < 2 ? 1 : 0, '0');
  return fmt::format("{}{}/{}", padding, *month, year);
}

std::optional<std::string> departement(std::string_view t) {
  const auto match = postal_code_pattern().find(t);
  if (!match) return std::nullopt;
  const std::string_view code = match->group(1)->in(t);
  // Overseas départements and territories have three digits.
  const std::size_t kept = code.starts_with("97") || code.starts_with("98") ? 3 : 2;
  std::size_t end = 0;
  // The characters themselves are not needed, only the move past them.
  for (std::size_t i = 0; i < kept; ++i) (void)text::next_code_point(code, end);
  return fmt::format("{}{}", code.substr(0, end), std::string(5 - kept, 'X'));
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// An optional sign, digits with an optional point and fraction, an optional
// exponent, and nothing else.
bool is_decimal_number(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  for (; i < s.size() && is_digit(s[i]); ++i) ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    for (; i < s.size() && is_digit(s[i]); ++i) ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exponent = 0;
    for (; i < s.size() && is_digit(s[i]); ++i) ++exponent;
    if (exponent == 0) return false;
  }
  return i == s.size();
}

std::optional<std::string> tranche(std::string_view t) {
  std::string number;
  for (std::size_t pos = 0; pos < t.size();) {
    const char32_t c = text::next_code_point(t, pos);
    if (c == U' ' || c == U'\u00A0') continue;
    text::append_utf8(number, c == U',' ? U'.' : c);
  }
  if (!is_decimal_number(number)) return std::nullopt;
  const double value = std::strtod(number.c_str(), nullptr);
  if (!std::isfinite(value) || value < 0) return std::nullopt;
  // Adding 0 turns the -0 of "-0" into 0.
  const double low = 10 * std::floor(value / 10) + 0.0;
  return fmt::format("{:.0f}-{:.0f}", low, low + 9);
}

bool starts_with_letter(std::string_view word) {
  std::size_t pos = 0;
  const char32_t c = text::next_code_point(word, pos);
  return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || text::is_alphabetic(c);
}

std::string word_initials(std::string_view word) {
  std::string out;
  std::size_t piece_start = 0;
  while (piece_start <= word.size()) {
    const std::size_t hyphen = word.find('-', piece_start);
    const std::size_t piece_end = hyphen == std::string_view::npos ? word.size() : hyphen;
    if (piece_end > piece_start) {
      std::size_t first_end = piece_start;
      (void)text::next_code_point(word, first_end);  // only the move past it counts
      if (!out.empty()) out += '-';
      out += text::to_upper(word.substr(piece_start, first_end - piece_start));
      out += '.';
    }
    if (hyphen == std::string_view::npos) break;
    piece_start = hyphen + 1;
  }
  return out;
}

std::optional<std::string> initiales(std::string_view t) {
  std::vector<std::string> initials;
  std::size_t pos = 0;
  while (pos < t.size()) {
    // One word: a run of characters that are not white space.
    std::size_t start = pos;
    while (start < t.size()) {
      std::size_t next = start;
      if (!text::is_white_space(text::next_code_point(t, next))) break;
      start = next;
    }
    std::size_t end = start;
    while (end < t.size()) {
      std::size_t next = end;
      if (text::is_white_space(text::next_code_point(t, next))) break;
      end = next;
    }
    pos = end;
    if (end == start) break;
    const std::string_view word = t.substr(start, end - start);
    if (starts_with_letter(word)) initials.push_back(word_initials(word));
  }
  if (initials.empty()) return std::nullopt;
  std::string out = initials.front();
  for (std::size_t i = 1; i < initials.size(); ++i) out += " " + initials[i];
  return out;
}

}  // namespace

std::optional<std::string> generalise_cell_value(std::string_view text, std::string_view rule) {
  const std::string_view t = text::trim(text);
  if (rule == "annee") return date_part(t, false);
  if (rule == "mois") return date_part(t, true);
  if (rule == "departement") return departement(t);
  if (rule == "tranche") return tranche(t);
  if (rule == "initiales") return initiales(t);
  return std::nullopt;
}

}  // namespace vq::office
