#include "workbook/decimal_numbers.h"

#include <charconv>
#include <cmath>


namespace vq::office {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<std::uint64_t> read_unsigned(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<double> read_decimal(std::string_view text) {
  bool negative = false;
  if (text.starts_with('+') || text.starts_with('-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Checked here rather than left to from_chars, which also reads "inf",
  // "nan" and their spellings.
  std::size_t i = 0;
  std::size_t digits = 0;
  std::size_t integer_digits = 0;  // significant digits before the point
  std::size_t fraction_zeros = 0;  // zeros after the point before the first other digit
  bool significant = false;
  while (i < text.size() && is_digit(text[i])) {
    significant = significant || text[i] != '0';
    if (significant) ++integer_digits;
    ++i;
    ++digits;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && is_digit(text[i])) {
      if (!significant && text[i] == '0') ++fraction_zeros;
      significant = significant || text[i] != '0';
      ++i;
      ++digits;
    }
  }
  if (digits == 0) return std::nullopt;
  long exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negative_exponent = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative_exponent = text[i++] == '-';
    if (i >= text.size() || !is_digit(text[i])) return std::nullopt;
    for (; i < text.size() && is_digit(text[i]); ++i) {
      if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
    }
    if (negative_exponent) exponent = -exponent;
  }
  if (i != text.size()) return std::nullopt;

  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (end != text.data() + text.size()) return std::nullopt;
  if (error == std::errc::result_out_of_range) {
    // Out of range one way or the other: too small reads as zero, too large
    // is no number.
    const long magnitude = integer_digits > 0 ? static_cast<long>(integer_digits) + exponent
                                              : exponent - static_cast<long>(fraction_zeros);
    if (magnitude > 0) return std::nullopt;
    value = 0;
  } else if (error != std::errc() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

}  // namespace vq::office
