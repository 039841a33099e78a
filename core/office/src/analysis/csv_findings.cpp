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
#include "vq/detect/parallel.h"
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

// One field of a sensitive column, read ahead of the pass that decides what
// becomes of it.
struct PreparedField {
  // The trimmed field's characters in its line.
  std::size_t start = 0;
  std::size_t end = 0;
  // Its finding if it is taken whole, still without id and range.
  Detection finding;
};

// The fields of the sensitive columns of `line`, in order, blank ones left
// out. `chars` and `starts` are room the caller lends from one line to the
// next. The field is cut out of the line's own bytes (valid UTF-8, as every
// analysed block is).
std::vector<PreparedField> prepare_line(const records::Block& line, const CsvColumns& columns, char32_t separator,
                                        std::vector<char32_t>& chars, std::vector<std::size_t>& starts) {
  chars.clear();
  starts.clear();
  for (std::size_t pos = 0; pos < line.text.size();) {
    starts.push_back(pos);
    chars.push_back(text::next_code_point(line.text, pos));
  }
  starts.push_back(line.text.size());
  std::vector<PreparedField> out;
  const std::vector<FieldRange> fields = split_csv_line(std::span<const char32_t>(chars), separator);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const auto column = columns.find(i);
    if (column == columns.end()) continue;
    const auto& [category, reason] = column->second;
    const FieldRange& range = fields[i];
    const std::string_view field =
        std::string_view(line.text).substr(starts[range.start], starts[range.end] - starts[range.start]);
    const std::string_view trimmed = text::trim(field);
    if (trimmed.empty()) continue;
    const auto lead = static_cast<std::size_t>(trimmed.data() - field.data());
    const std::size_t start = range.start + text::char_count(field.substr(0, lead));
    out.push_back({start, start + text::char_count(trimmed), value_finding(trimmed, line.index, category, reason)});
  }
  return out;
}

// One field of a sensitive column: the engine's detections in it ticked with
// the column's reason, or the field's own finding.
// `scratch` is room the caller lends from one field to the next.
void add_field(const records::Block& line, PreparedField& field, std::uint32_t& counter,
               std::vector<Detection>& detections, DetectionsByBlock& by_block, std::vector<std::size_t>& scratch) {
  const std::size_t start = field.start;
  const std::size_t end = field.end;
  by_block.of(line.index, scratch);
  std::vector<std::size_t> overlapping;
  for (const std::size_t d : scratch) {
    if (detections[d].char_start.value < end && start < detections[d].char_end.value) overlapping.push_back(d);
  }
  if (!overlapping.empty()) {
    if (covers_letters_and_digits(line.text, {start, end}, ranges_of(detections, overlapping))) {
      tick_with_reason(detections, overlapping, field.finding.reason);
      return;
    }
    // Part of the field would stay readable: the field is taken whole, in
    // place of what lies inside it. A detection reaching into the next field
    // is kept for what it covers there.
    for (const std::size_t d : overlapping) {
      if (detections[d].char_start.value >= start && detections[d].char_end.value <= end) by_block.drop(d);
    }
  }
  Detection& d = field.finding;
  d.id = fmt::format("b{}-k{}", line.index + 1, ++counter);
  d.char_start = records::CharIndex{start};
  d.char_end = records::CharIndex{end};
  by_block.append(detections, std::move(d));
}

// Lines read ahead at a time, and how many a thread should have at least.
constexpr std::size_t kLinesPerBatch = 4096;
constexpr std::size_t kLinesPerRange = 64;
constexpr std::size_t kLinesPerThread = 512;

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
  std::vector<std::size_t> scratch;
  // The lines' fields are read on a few threads; what a field becomes
  // depends on the lines before (the ids count the findings), so it is
  // decided in the lines' order.
  const std::span<const records::Block> lines(header + 1, blocks.end());
  std::vector<std::vector<PreparedField>> prepared;
  for (std::size_t first = 0; first < lines.size(); first += kLinesPerBatch) {
    const std::span<const records::Block> batch = lines.subspan(first, std::min(kLinesPerBatch, lines.size() - first));
    prepared.assign(batch.size(), {});
    detect::parallel_for(batch.size(), kLinesPerRange, detect::thread_count_for(batch.size(), kLinesPerThread),
                         [&](std::size_t begin, std::size_t end) {
                           std::vector<char32_t> chars;
                           std::vector<std::size_t> starts;
                           for (std::size_t i = begin; i < end; ++i) {
                             prepared[i] = prepare_line(batch[i], columns, separator, chars, starts);
                           }
                         });
    for (std::size_t i = 0; i < batch.size(); ++i) {
      for (PreparedField& field : prepared[i]) add_field(batch[i], field, counter, detections, by_block, scratch);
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
