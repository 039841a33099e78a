// The columns whose header names personal data, and the segments the
// workbook readers add for cells whose text lives in the worksheet itself.
#include <algorithm>
#include <map>
#include <string>

#include "workbook/cell_lookup.h"
#include "vq/office/cell_values.h"
#include "workbook/column_header.h"
#include "package/package_parts.h"
#include "workbook/workbook.h"
#include "vq/text/unicode.h"

namespace vq::office {
namespace {

// How many of a sheet's first rows holding strings are searched for its
// headers: enough for a title and a note above them, few enough that a
// value far down a column ("client") is never taken for a header.
constexpr std::size_t kHeaderSearchRows = 10;

// The smallest distinct rows holding a string cell, ascending, at most
// kHeaderSearchRows of them.
std::vector<std::uint32_t> first_string_rows(std::span<const CellElement> cells, std::uint32_t part,
                                             const SegmentIndex& index) {
  std::vector<std::uint32_t> rows;
  for (const CellElement& cell : cells) {
    if (rows.size() == kHeaderSearchRows && cell.row >= rows.back()) continue;
    const auto at = std::ranges::lower_bound(rows, cell.row);
    if (at != rows.end() && *at == cell.row) continue;
    if (!string_cell_segment(cell, part, index)) continue;
    rows.insert(at, cell.row);
    if (rows.size() > kHeaderSearchRows) rows.pop_back();
  }
  return rows;
}

std::optional<SensitiveColumns> sheet_columns(std::uint32_t sheet, std::uint32_t part,
                                              std::span<const CellElement> cells, const SegmentIndex& index,
                                              std::span<const TextSegment> segments) {
  const std::vector<std::uint32_t> rows = first_string_rows(cells, part, index);
  if (rows.empty()) return std::nullopt;
  std::map<std::uint32_t, SensitiveColumns> candidates;
  for (const CellElement& cell : cells) {
    if (!std::ranges::binary_search(rows, cell.row)) continue;
    const auto string = cell_string_text(cell, part, index, segments);
    if (!string) continue;
    const auto category = classify_column_header(string->text);
    if (!category) continue;
    SensitiveColumns& record = candidates[cell.row];
    record.sheet = sheet;
    record.header_row = cell.row;
    record.columns.insert_or_assign(cell.column, std::pair{*category, std::string(text::trim(string->text))});
  }
  if (candidates.empty()) return std::nullopt;
  return std::move(candidates.begin()->second);
}

TextSegment cell_segment(const CellElement& cell, std::uint32_t part, const std::string& label, std::string text) {
  TextSegment segment;
  segment.label = label;
  segment.pieces.push_back({TextPiece::Kind::Run, *cell.value_event, std::move(text)});
  segment.cell = cell.reference;
  segment.part = part;
  return segment;
}

bool has_value(const CellElement& cell) { return cell.value_event && !text::trim(cell.value).empty(); }

}  // namespace

std::vector<SensitiveColumns> find_sensitive_columns(std::span<const XmlPart> parts,
                                                     std::span<const TextSegment> segments,
                                                     std::span<const SheetEntry> sheets) {
  std::vector<SensitiveColumns> records;
  const SegmentIndex index = build_segment_index(parts, segments);
  for (std::uint32_t k = 0; k < sheets.size(); ++k) {
    const auto part = sheets[k].part;
    if (!part) continue;
    const std::vector<CellElement> cells = parse_sheet_cells(parts[*part].events);
    if (auto record = sheet_columns(k, *part, cells, index, segments)) records.push_back(std::move(*record));
  }
  return records;
}

void read_formula_string_cells(std::span<const XmlPart> parts, std::span<const SheetEntry> sheets,
                               std::vector<TextSegment>& segments) {
  for (const SheetEntry& sheet : sheets) {
    if (!sheet.part) continue;
    const XmlPart& part = parts[*sheet.part];
    const std::string label = part_label(kExcelKind, part.name);
    for (const CellElement& cell : parse_sheet_cells(part.events)) {
      if (!cell.has_formula || cell.cell_type != "str" || !has_value(cell)) continue;
      segments.push_back(cell_segment(cell, *sheet.part, label, cell.value));
    }
  }
}

void read_sensitive_number_cells(std::span<const PackageEntry> entries, std::span<const XmlPart> parts,
                                 std::span<const SheetEntry> sheets, std::vector<TextSegment>& segments) {
  const DateStyles date_styles = read_number_formats(entries);
  for (const SensitiveColumns& record : find_sensitive_columns(parts, segments, sheets)) {
    const auto part_position = sheets[record.sheet].part;
    if (!part_position) continue;
    const XmlPart& part = parts[*part_position];
    const std::string label = part_label(kExcelKind, part.name);
    for (const CellElement& cell : parse_sheet_cells(part.events)) {
      if (cell.row <= record.header_row || !record.columns.contains(cell.column) || !has_value(cell)) continue;
      // Numbers, ISO dates, and the numbers formulas compute: a telephone
      // copied from another sheet, a date built by DATE.
      if (!cell.cell_type.empty() && cell.cell_type != "n" && cell.cell_type != "d") continue;
      TextSegment segment = cell_segment(cell, *part_position, label, format_cell_value(cell, date_styles));
      segment.cell_event = cell.start_event;
      segment.replace_whole_cell = cell.has_formula;
      segments.push_back(std::move(segment));
    }
  }
}

}  // namespace vq::office
