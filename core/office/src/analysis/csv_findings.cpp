// Column and same-value findings of CSV files.
#include <algorithm>
#include <fmt/core.h>
#include <string>
#include <unordered_map>
#include <utility>

#include "analysis/block_detections.h"
#include "analysis/column_passes.h"
#include "analysis/column_findings.h"
#include "workbook/column_header.h"
#include "vq/office/csv_fields.h"
#include "vq/office/sheet_grid.h"
#include "vq/records/person_keys.h"
#include "vq/text/unicode.h"

namespace vq::office {
namespace {

using detect::Category;
using records::Detection;

// Field position -> the category its header names, and the reason of its
// findings, written once for the whole column.
using CsvColumns = std::unordered_map<std::size_t, std::pair<Category, std::string>>;

std::string field_text(const std::vector<char32_t>& chars, const FieldRange& field) {
  return string_from_chars(std::span(chars).subspan(field.start, field.end - field.start));
}

CsvColumns classify_header(const records::Block& header, char32_t separator) {
  CsvColumns columns;
  const std::vector<char32_t> chars = line_characters(header.text);
  const std::vector<FieldRange> fields = split_csv_line(std::span<const char32_t>(chars), separator);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::string field = field_text(chars, fields[i]);
    if (const auto category = classify_column_header(field)) {
      columns.emplace(i, std::pair{*category, fmt::format("Colonne « {} »", text::trim(field))});
    }
  }
  return columns;
}

// One field of a sensitive column: the engine's detections in it ticked with
// the column's reason, or a finding of the whole field.
// `starts` holds where each character of the line starts in its text, and
// the text's size last: the field is cut out of the line's own bytes (valid
// UTF-8, as every analysed block is).
// `scratch` is room the caller lends from one field to the next.
void add_field(const records::Block& line, const std::vector<std::size_t>& starts, const FieldRange& range,
               Category category, const std::string& reason, std::uint32_t& counter,
               std::vector<Detection>& detections, DetectionsByBlock& by_block, std::vector<std::size_t>& scratch) {
  const std::string_view field =
      std::string_view(line.text).substr(starts[range.start], starts[range.end] - starts[range.start]);
  const std::string_view trimmed = text::trim(field);
  if (trimmed.empty()) return;
  const auto lead = static_cast<std::size_t>(trimmed.data() - field.data());
  const std::size_t start = range.start + text::char_count(field.substr(0, lead));
  const std::size_t end = start + text::char_count(trimmed);
  by_block.of(line.index, scratch);
  std::vector<std::size_t> overlapping;
  for (const std::size_t d : scratch) {
    if (detections[d].char_start.value < end && start < detections[d].char_end.value) overlapping.push_back(d);
  }
  if (!overlapping.empty()) {
    if (covers_letters_and_digits(line.text, {start, end}, ranges_of(detections, overlapping))) {
      tick_with_reason(detections, overlapping, reason);
      return;
    }
    // Part of the field would stay readable: the field is taken whole, in
    // place of what lies inside it. A detection reaching into the next field
    // is kept for what it covers there.
    for (const std::size_t d : overlapping) {
      if (detections[d].char_start.value >= start && detections[d].char_end.value <= end) by_block.drop(d);
    }
  }
  Detection d = value_finding(trimmed, line.index, category, reason);
  d.id = fmt::format("b{}-k{}", line.index + 1, ++counter);
  d.char_start = records::CharIndex{start};
  d.char_end = records::CharIndex{end};
  by_block.append(detections, std::move(d));
}

void add_column_findings(std::span<const records::Block> blocks, char32_t separator,
                         std::vector<Detection>& detections) {
  const auto header = std::ranges::find_if(blocks, [](const records::Block& b) { return !text::trim(b.text).empty(); });
  if (header == blocks.end()) return;
  const CsvColumns columns = classify_header(*header, separator);
  if (columns.empty()) return;
  // At most one finding per field of a sensitive column: one allocation
  // instead of a move of every record at each growth.
  detections.reserve(detections.size() + static_cast<std::size_t>(blocks.end() - header) * columns.size());
  DetectionsByBlock by_block(detections);
  std::uint32_t counter = 0;
  std::vector<char32_t> chars;
  std::vector<std::size_t> starts;
  std::vector<std::size_t> scratch;
  for (auto line = header + 1; line != blocks.end(); ++line) {
    chars.clear();
    starts.clear();
    for (std::size_t pos = 0; pos < line->text.size();) {
      starts.push_back(pos);
      chars.push_back(text::next_code_point(line->text, pos));
    }
    starts.push_back(line->text.size());
    const std::vector<FieldRange> fields = split_csv_line(std::span<const char32_t>(chars), separator);
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const auto column = columns.find(i);
      if (column == columns.end()) continue;
      const auto& [category, reason] = column->second;
      add_field(*line, starts, fields[i], category, reason, counter, detections, by_block, scratch);
    }
  }
  by_block.compact(detections);
}

}  // namespace

records::Sheet add_csv_findings(std::span<const records::Block> blocks, std::vector<Detection>& detections) {
  const char32_t separator = detect_csv_separator(blocks);
  add_column_findings(blocks, separator, detections);
  analyse_column(blocks, detections);
  records::group_page_items(detections);
  return csv_sheet(blocks, separator);
}

}  // namespace vq::office
