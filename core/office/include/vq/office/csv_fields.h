// The fields of a CSV or TSV line: the file's separator, and the character
// range of each field in a line (RFC 4180 quoting, without unescaping, so
// that a range is always the line's own characters).
//
// Positions count characters (Unicode scalar values), the unit of the
// character ranges of findings. Pure functions; any thread.
// Requires: texts are valid UTF-8 (the reader's lines always are).
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vq/records/analysis.h"

namespace vq::office {

// Characters [start, end) of a line; a quoted field's range leaves out its
// quotes and keeps a doubled quote doubled.
struct FieldRange {
  std::size_t start = 0;
  std::size_t end = 0;

  bool operator==(const FieldRange&) const = default;
};

// ';', ',', tab or '|': the one that occurs most often outside quotes in the
// first record that is not blank (up to its first line feed), the later of
// the four on equal counts; ';' when none occurs.
[[nodiscard]] char32_t detect_csv_separator(std::span<const records::Block> lines);
// The same, of lines kept as plain texts.
[[nodiscard]] char32_t detect_csv_separator(std::span<const std::string> lines);

// The fields of one line, in order; an empty line has one empty field.
[[nodiscard]] std::vector<FieldRange> split_csv_line(std::string_view line, char32_t separator);
[[nodiscard]] std::vector<FieldRange> split_csv_line(std::span<const char32_t> line, char32_t separator);

// The characters of a text, to cut fields out of it by their ranges.
[[nodiscard]] std::vector<char32_t> line_characters(std::string_view line);

// The UTF-8 text of a run of characters.
[[nodiscard]] std::string string_from_chars(std::span<const char32_t> characters);

}  // namespace vq::office
