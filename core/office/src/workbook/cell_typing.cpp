/*
 * Turns cell texts into the value strings of numeric cells: a French number such as "1234,5"
 * becomes "1234.5", and a dd/mm/yyyy date becomes its day number. In date mode a text that lacks
 * the date shape is still tried as a number, while one that has the shape but an impossible day or
 * month gives nothing. Both the typed dates and the ISO reader count days with serial_day_number,
 * so they agree on day 0. The patterns are compiled on first use and kept, the only state held
 * between calls.
 */
#include "workbook/cell_typing.h"

#include <charconv>
#include <system_error>

#include "vq/office/spreadsheet_conversion.h"
#include "vq/text/errors.h"
#include "vq/text/regex.h"

namespace vq::office {
namespace {

// Excel keeps 15 significant digits: a longer number (a card number, a
// reference) would lose its last digits.
constexpr std::size_t kMaxSignificantDigits = 15;

text::Regex built_in(std::string_view pattern) {
  auto compiled = text::Regex::compile(pattern);
  // Has to come before the dereference below: a pattern that did not compile holds no Regex to
  // move out.
  if (!compiled) text::fatal_error("motif de typage des cellules : " + compiled.error());
  return std::move(*compiled);
}

const text::Regex& date_pattern() {
  static const text::Regex pattern = built_in(R"(^(\d{1,2})/(\d{1,2})/(\d{4})$)");
  return pattern;
}

// ASCII digits: a <v> of other digits is no number for Excel.
const text::Regex& number_pattern() {
  static const text::Regex pattern = built_in(R"(^-?[0-9]+(?:,[0-9]+)?$)");
  return pattern;
}

// ASCII digits within 64 bits; nothing for any other digit.
std::optional<std::int64_t> read_integer(std::string_view digits) {
  std::int64_t value = 0;
  const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The end pointer matters as much as the error code: "12a" reads as 12 without error but stops
  // early.
  if (result.ec != std::errc() || result.ptr != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// Division in C++ rounds towards zero, which would put year -1 in era 0; rounding down gives era
// -1 and keeps the year of the era within 0 to 399.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

std::optional<std::string> number_value(std::string_view text) {
  if (!number_pattern().is_match(text)) return std::nullopt;
  const std::string_view unsigned_part = text.front() == '-' ? text.substr(1) : text;
  // A leading zero marks a code rather than a quantity: "007" stays text because a number would
  // lose its zeros, while "0" and "0,5" pass.
  if (unsigned_part.size() >= 2 && unsigned_part.front() == '0' && !unsigned_part.starts_with("0,")) {
    return std::nullopt;
  }
  std::size_t significant = 0;
  for (const char c : unsigned_part) {
    if (c == ',') continue;
    // Zeros before the first other digit do not count, so "0,00123" has 3 significant digits;
    // later zeros do count.
    if (significant > 0 || c != '0') ++significant;
  }
  if (significant > kMaxSignificantDigits) return std::nullopt;
  std::string value(text);
  for (char& c : value) {
    if (c == ',') c = '.';
  }
  return value;
}

}  // namespace

std::int64_t serial_day_number(std::int64_t year, std::int64_t month, std::int64_t day) {
  // Years are counted from March, so that a leap day falls at the end of its year and shifts no
  // later month.
  const std::int64_t y = month <= 2 ? year - 1 : year;
  const std::int64_t era = floor_div(y, 400);
  const std::int64_t yoe = y - era * 400;
  // The month term is the number of days since 1 March: 0 for March, 31 for April, 61 for May. For
  // 17/05/2023 the sum is 738962, and day number 45063 once the days up to 30 December 1899 are
  // taken off.
  const std::int64_t days =
      yoe * 365 + era * 146097 + day + ((month + 9) % 12 * 153 + 2) / 5 + yoe / 4 - yoe / 100 - 1;
  return days - 693899;
}

std::optional<double> iso_date_serial(std::string_view text) {
  auto number = [&](std::size_t at, std::size_t length) -> std::optional<int> {
    if (at + length > text.size()) return std::nullopt;
    int value = 0;
    const auto result = std::from_chars(text.data() + at, text.data() + at + length, value);
    if (result.ec != std::errc() || result.ptr != text.data() + at + length) return std::nullopt;
    return value;
  };
  if (text.size() < 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const auto year = number(0, 4);
  const auto month = number(5, 2);
  const auto day = number(8, 2);
  if (!year || !month || !day || *month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;
  double serial = static_cast<double>(serial_day_number(*year, *month, *day));
  if (text.size() == 10) return serial;
  // The length is tested before positions 13 and 16 are read.
  if ((text[10] != 'T' && text[10] != ' ') || text.size() < 19 || text[13] != ':' || text[16] != ':') return std::nullopt;
  const auto hours = number(11, 2);
  const auto minutes = number(14, 2);
  if (!hours || !minutes) return std::nullopt;
  double seconds = 0;
  const auto end = text.data() + text.size();
  const auto result = std::from_chars(text.data() + 17, end, seconds);
  // The seconds must run to the end of the text, so a fraction is accepted but a zone suffix such
  // as "Z" gives nothing.
  if (result.ec != std::errc() || result.ptr != end) return std::nullopt;
  // Noon on 17 May 2023 gives 45063.5.
  return serial + (*hours * 3600.0 + *minutes * 60.0 + seconds) / 86400.0;
}

std::optional<std::string> typed_cell_value_in(std::string_view text, bool is_date, bool date1904) {
  if (is_date) {
    if (const auto match = date_pattern().find(text)) {
      const auto day = read_integer(match->group(1)->in(text));
      const auto month = read_integer(match->group(2)->in(text));
      const auto year = read_integer(match->group(3)->in(text));
      if (!day || !month || !year) return std::nullopt;
      if (*month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;
      // 17/05/2023 is 45063, or 43601 in a workbook that counts from 1904.
      const std::int64_t serial = serial_day_number(*year, *month, *day) - (date1904 ? kDate1904Offset : 0);
      return std::to_string(serial);
    }
  }
  return number_value(text);
}

std::string shortest_number_text(double value) {
  // Negative zero also compares equal to 0, and to_chars would write it as "-0".
  if (value == 0) return "0";
  char buffer[512];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  return std::string(buffer, result.ptr);
}

std::optional<std::string> typed_cell_value(std::string_view text, bool is_date) {
  return typed_cell_value_in(text, is_date, false);
}

}  // namespace vq::office
