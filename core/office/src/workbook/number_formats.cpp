// Which cell styles show dates, and the text a number or date cell shows.
#include <charconv>
#include <chrono>
#include <cmath>
#include <string>
#include <unordered_map>

#include "workbook/decimal_numbers.h"
#include "vq/office/cell_values.h"
#include "package/package_parts.h"
#include "vq/text/unicode.h"
#include "package/xml_reader.h"

namespace vq::office {
namespace {

namespace chr = std::chrono;

constexpr std::int64_t kSecondsPerDay = 86400;

// A view of the entry's own bytes, not a copy: the entry must outlive it.
std::string_view entry_text(const PackageEntry& entry) {
  return {reinterpret_cast<const char*>(entry.data.data()), entry.data.size()};
}

std::optional<std::uint32_t> read_format_id(const XmlEvent& tag) {
  const auto id = get_attribute(tag, "numFmtId");
  if (!id) return std::nullopt;
  const auto value = read_unsigned(*id);
  // Checked before the cast, which would otherwise wrap 4294967296 round to 0, a valid format id.
  if (!value || *value > 0xFFFFFFFFu) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

// Excel's built-in date and time formats.
bool is_builtin_date_format(std::uint32_t id) { return (id >= 14 && id <= 22) || (id >= 45 && id <= 47); }

// One flag for each xf of cellXfs, in file order, because a cell's style is an index into that
// list. A single pass is enough since a stylesheet declares its numFmt elements before cellXfs.
std::vector<bool> read_date_flags(std::span<const PackageEntry> entries) {
  std::vector<bool> flags;
  const auto styles = find_entry(entries, "xl/styles.xml");
  // Without a stylesheet the list is empty and format_cell_value treats every cell as a plain
  // number.
  if (!styles) return flags;
  std::unordered_map<std::uint32_t, bool> custom;
  bool in_cell_formats = false;
  for (const XmlEvent& event : parse_xml_events(entry_text(entries[*styles]))) {
    const std::string_view local = event.local_name();
    const bool tag = event.kind == XmlEventKind::StartTag || event.kind == XmlEventKind::EmptyTag;
    if (tag && local == "numFmt") {
      const auto id = read_format_id(event);
      const auto code = get_attribute(event, "formatCode");
      if (id && code) custom.insert_or_assign(*id, is_date_format(*code));
    } else if (local == "cellXfs") {
      // Other lists, such as cellStyleXfs, hold xf elements too, and counting those would shift
      // the indices. The end tag clears the flag, and so does an empty tag, which has no end tag
      // to follow it.
      in_cell_formats = event.kind == XmlEventKind::StartTag;
    } else if (tag && local == "xf" && in_cell_formats) {
      // An xf without a readable format id counts as format 0, General. It must still add a flag,
      // or the styles after it would take the wrong one.
      const std::uint32_t id = read_format_id(event).value_or(0);
      const auto found = custom.find(id);
      // A format declared in the file takes precedence over the built-in meaning of the same id.
      flags.push_back(found != custom.end() ? found->second : is_builtin_date_format(id));
    }
  }
  return flags;
}

// workbookPr stands before the sheet list, so the reading stops there.
bool read_date1904(std::span<const PackageEntry> entries) {
  const auto workbook = find_entry(entries, "xl/workbook.xml");
  if (!workbook) return false;
  XmlReader reader(entry_text(entries[*workbook]));
  while (true) {
    auto next = reader.next();
    // A read error and the end of the document both leave the default, the 1900 base.
    if (!next || !*next) return false;
    const XmlEvent& event = **next;
    if (event.kind != XmlEventKind::StartTag && event.kind != XmlEventKind::EmptyTag) continue;
    if (event.local_name() == "sheets") return false;
    if (event.local_name() == "workbookPr") {
      const auto value = get_attribute(event, "date1904");
      if (!value) return false;
      const std::string_view flag = text::trim(*value);
      return flag == "1" || flag == "true";
    }
  }
}

// Day 0 of the workbook's day numbers. Counting from 30 December 1899 makes
// 1 March 1900 day 61, as in Excel, which also counts a 29 February 1900.
chr::sys_days day_zero(bool date1904) {
  return date1904 ? chr::sys_days(chr::year(1904) / 1 / 1) : chr::sys_days(chr::year(1899) / 12 / 30);
}

// Requires a value from 0 to 99; a larger one would give a character that is no digit.
void append_two_digits(std::string& out, std::int64_t value) {
  out += static_cast<char>('0' + value / 10);
  out += static_cast<char>('0' + value % 10);
}

// "dd/mm/yyyy", "hh:mm" or both, for a date and the seconds into its day;
// without a date, or at a whole day, only one of them.
std::string date_time_text(std::optional<chr::year_month_day> date, std::int64_t seconds) {
  std::string out;
  if (date) {
    append_two_digits(out, static_cast<unsigned>(date->day()));
    out += '/';
    append_two_digits(out, static_cast<unsigned>(date->month()));
    out += '/';
    out += std::to_string(static_cast<int>(date->year()));
  }
  // A time just before midnight can round up to a full 86400 seconds, which would show as "24:00";
  // the time is left out instead, and the date does not move on.
  if (seconds != 0 && seconds != kSecondsPerDay) {
    if (!out.empty()) out += ' ';
    append_two_digits(out, seconds / 3600);
    out += ':';
    // 52200 seconds give "14:30"; seconds within the minute are dropped, not rounded.
    append_two_digits(out, seconds % 3600 / 60);
  }
  return out;
}

// The days from day zero to 31 December 9999, the last day Excel shows.
std::int64_t last_day(bool date1904) {
  // 2958465 when counting from 1899, and 1462 less, 2957003, when counting from 1904.
  return (chr::sys_days(chr::year(9999) / 12 / 31) - day_zero(date1904)).count();
}

// Takes digits only, with no sign or blank, and checks the length itself, so callers may ask
// beyond the end. Counts must stay small enough for an int; the callers ask for 2 or 4.
std::optional<int> digits_at(std::string_view text, std::size_t at, std::size_t count) {
  if (at + count > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// An ISO 8601 date cell: "yyyy-mm-dd", optionally followed by "T" and
// "hh:mm", ":ss", a fraction and a zone, which is not converted.
std::optional<std::string> iso_date_text(std::string_view value) {
  const auto year = digits_at(value, 0, 4);
  const auto month = digits_at(value, 5, 2);
  const auto day = digits_at(value, 8, 2);
  // The day has been read by now, so the text has at least 10 characters: the two dashes can be
  // indexed here and substr(10) below cannot throw.
  if (!year || !month || !day || value[4] != '-' || value[7] != '-') return std::nullopt;
  const chr::year_month_day date{chr::year(*year), chr::month(static_cast<unsigned>(*month)),
                                 chr::day(static_cast<unsigned>(*day))};
  // Unlike serial_day_number, which lets 31 February run on into March, this refuses a day its
  // month does not have. The caller then falls back to the text as it stands.
  if (!date.ok()) return std::nullopt;
  std::int64_t seconds = 0;
  std::string_view rest = value.substr(10);
  if (!rest.empty()) {
    if (rest[0] != 'T') return std::nullopt;
    const auto hours = digits_at(rest, 1, 2);
    const auto minutes = digits_at(rest, 4, 2);
    // The minutes are tested before rest[3] is read, since having them proves that `rest` is long
    // enough.
    if (!hours || !minutes || rest[3] != ':' || *hours > 23 || *minutes > 59) return std::nullopt;
    seconds = *hours * 3600 + *minutes * 60;
    rest.remove_prefix(6);
    if (rest.starts_with(':')) {
      const auto secs = digits_at(rest, 1, 2);
      if (!secs || *secs > 59) return std::nullopt;
      seconds += *secs;
      rest.remove_prefix(3);
      if (rest.starts_with('.')) {
        // The fraction is skipped, as the text shows no more than minutes.
        rest.remove_prefix(1);
        while (!rest.empty() && rest[0] >= '0' && rest[0] <= '9') rest.remove_prefix(1);
      }
    }
    // Either "Z" or exactly six characters such as "+02:00". Anything else left over refuses the
    // whole text.
    const bool zone = rest == "Z" || ((rest.starts_with('+') || rest.starts_with('-')) && rest.size() == 6 &&
                                      digits_at(rest, 1, 2) && rest[3] == ':' && digits_at(rest, 4, 2));
    if (!rest.empty() && !zone) return std::nullopt;
  }
  return date_time_text(date, seconds);
}

std::string number_text(double value) {
  // Below 1e15 a whole double converts to a 64-bit integer exactly. This path also turns negative
  // zero into "0".
  if (std::fabs(value) < 1e15 && value == std::trunc(value)) {
    return std::to_string(static_cast<std::int64_t>(value));
  }
  // Fixed notation of the largest double takes 309 digits before the point.
  char buffer[400];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 10);
  // Ten decimals are always written, so there is a point to stop the removal of zeros:
  // "1234.5000000000" becomes "1234.5", and 1e15 keeps the zeros of its integer part.
  std::string out(buffer, error == std::errc() ? end : buffer);
  while (out.ends_with('0')) out.pop_back();
  while (out.ends_with('.')) out.pop_back();
  // A tiny negative value rounds to nothing; it reads as 0, not "-0".
  if (out == "-0") out = "0";
  for (char& c : out) {
    if (c == '.') c = ',';
  }
  return out;
}

}  // namespace

// Judges the code by its letters once quoted text and bracketed parts are taken out, as these can
// hold letters that mean no date: "[Red]0.00" leaves "0.00", a number. What is kept is put in
// lower case, so "DD/MM/YYYY" counts as well.
bool is_date_format(std::string_view code) {
  std::string kept;
  bool in_quotes = false;
  bool in_brackets = false;
  for (const char c : code) {
    if (c == '"') {
      // Quotes are handled before brackets, so that a bracket inside quoted text opens nothing.
      in_quotes = !in_quotes;
    } else if (in_quotes) {
      continue;
    } else if (c == '[') {
      in_brackets = true;
    } else if (c == ']') {
      in_brackets = false;
    } else if (!in_brackets) {
      kept += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
  }
  // A "d" or a "y" is enough, but "m" may be a month or a minute and counts only next to seconds:
  // "mm:ss" contains "m:s".
  return kept.find_first_of("dy") != std::string::npos || kept.find("h:") != std::string::npos ||
         kept.find("m:s") != std::string::npos;
}

DateStyles read_number_formats(std::span<const PackageEntry> entries) {
  return {read_date_flags(entries), read_date1904(entries)};
}

// Tries the readings from the narrowest to the widest: an ISO date for type "d", then a decimal,
// shown as a date or a number according to the style. A text that fits none of them comes back
// trimmed but otherwise unchanged.
std::string format_cell_value(const CellElement& cell, const DateStyles& date_styles) {
  const std::string_view trimmed = text::trim(cell.value);
  if (cell.cell_type == "d") {
    if (auto date = iso_date_text(trimmed)) return std::move(*date);
  }
  const auto value = read_decimal(trimmed);
  if (!value) return std::string(trimmed);
  // A style beyond the list counts as no date style, which also covers a workbook without a
  // stylesheet.
  const bool date_style = cell.style < date_styles.flags.size() && date_styles.flags[cell.style];
  // Range first: the day is cast to an integer only once it is known to fit.
  if (date_style && *value >= 0 && *value < static_cast<double>(last_day(date_styles.date1904) + 1)) {
    const auto day = static_cast<std::int64_t>(std::floor(*value));
    // Rounded because a time is seldom exact in binary: 45063.604166666 is 52199.99994 seconds
    // into its day, and cutting that off would show 14:29 instead of 14:30.
    const auto seconds = static_cast<std::int64_t>(std::round((*value - std::floor(*value)) * kSecondsPerDay));
    // Day 0 holds a time alone.
    std::optional<chr::year_month_day> date;
    // The same day number needs the workbook's own base: 17/05/2023 is 45063 from 1899 and 43601
    // from 1904.
    if (day != 0) date = chr::year_month_day(day_zero(date_styles.date1904) + chr::days(day));
    return date_time_text(date, seconds);
  }
  // Also reached by a date style whose value is negative or lies after the year 9999.
  return number_text(*value);
}

}  // namespace vq::office
