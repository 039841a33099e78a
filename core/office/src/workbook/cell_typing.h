// Day numbers of workbook dates and the typing of cell texts, shared by the
// conversion and the restore. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vq::office {

// Days from 1 January 1904 to 30 December 1899 counted the other way: what
// a day number of a 1904-based workbook adds to its 1900-based one.
inline constexpr std::int64_t kDate1904Offset = 1462;

// Days from 30 December 1899 to the date, proleptic Gregorian; the day is
// taken as given, so that 31/02 runs on into March.
[[nodiscard]] std::int64_t serial_day_number(std::int64_t year, std::int64_t month, std::int64_t day);

// The shortest decimal that reads back as the same finite value, in plain
// positional notation, without a point when it is integral ("3", "0.0000001",
// 22 digits for 1e21).
// Requires: value is finite.
[[nodiscard]] std::string shortest_number_text(double value);

// "2023-05-17", "2023-05-17T14:30:00[.fff]" or "2023-05-17 14:30:00" as a
// day number, its time as a fraction of a day; nothing for any other text.
[[nodiscard]] std::optional<double> iso_date_serial(std::string_view text);

// typed_cell_value, with dates counted from 1 January 1904 when `date1904`.
[[nodiscard]] std::optional<std::string> typed_cell_value_in(std::string_view text, bool is_date, bool date1904);

}  // namespace vq::office
