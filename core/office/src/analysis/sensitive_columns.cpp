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

bool has_value(const CellElement& cell) { return cell.value_event && !text::trim(cell.value).empty(); }

// Numbers, ISO dates, and the numbers formulas compute: the cells of a named
// column that read_sensitive_number_cells makes segments of.
bool holds_number(const CellElement& cell) {
  return (cell.cell_type.empty() || cell.cell_type == "n" || cell.cell_type == "d") && has_value(cell);
}

// The cells of a sheet that hold a number, counted by column while its
// headers are searched: the segments made of a named column's cells are
// then given their room at once, rather than in a list that doubles.
class NumberCells {
 public:
  void add(std::uint32_t column) {
    if (column > kLastColumn) {
      ++beyond_;
      return;
    }
    if (column >= by_column_.size()) by_column_.resize(column + 1);
    ++by_column_[column];
  }

  // At least as many as the named columns' cells that hold a number.
  [[nodiscard]] std::size_t in(const SensitiveColumns& record) const {
    std::size_t count = beyond_;
    for (const auto& entry : record.columns) {
      if (entry.first < by_column_.size()) count += by_column_[entry.first];
    }
    return count;
  }

 private:
  static constexpr std::uint32_t kLastColumn = 16384;  // "XFD"
  std::vector<std::size_t> by_column_;
  std::size_t beyond_ = 0;
};

// The headers of the smallest rows holding a string cell, at most
// kHeaderSearchRows of them, in one pass over the sheet's cells: a row joins
// the rows searched with its first string cell and leaves them, with the
// headers found in it, once that many smaller rows hold strings. A row that
// stays was searched from its first string cell on; the cells before that
// one hold no string, and only strings name headers.
std::optional<SensitiveColumns> sheet_columns(std::uint32_t sheet, std::uint32_t part,
                                              std::span<const XmlEvent> events, const SegmentIndex& index,
                                              std::span<const TextSegment> segments, NumberCells* numbers) {
  std::vector<std::uint32_t> rows;  // ascending
  std::map<std::uint32_t, SensitiveColumns> candidates;
  for_each_sheet_cell(events, [&](const CellElement& cell) {
    if (numbers != nullptr && holds_number(cell)) numbers->add(cell.column);
    if (rows.size() == kHeaderSearchRows && cell.row > rows.back()) return;
    const auto at = std::ranges::lower_bound(rows, cell.row);
    if (at == rows.end() || *at != cell.row) {
      if (!string_cell_segment(cell, part, index)) return;
      rows.insert(at, cell.row);
      if (rows.size() > kHeaderSearchRows) {
        candidates.erase(rows.back());
        rows.pop_back();
      }
    }
    const auto string = cell_string_text(cell, part, index, segments);
    if (!string) return;
    const auto category = classify_column_header(string->text);
    if (!category) return;
    SensitiveColumns& record = candidates[cell.row];
    record.sheet = sheet;
    record.header_row = cell.row;
    record.columns.insert_or_assign(cell.column, std::pair{*category, std::string(text::trim(string->text))});
  });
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

// With `number_cells`, also how many of each record's cells hold a number
// at most, in record order.
std::vector<SensitiveColumns> find_columns(std::span<const XmlPart> parts, std::span<const TextSegment> segments,
                                           std::span<const SheetEntry> sheets, std::vector<std::size_t>* number_cells) {
  std::vector<SensitiveColumns> records;
  const SegmentIndex index = build_segment_index(parts, segments);
  for (std::uint32_t k = 0; k < sheets.size(); ++k) {
    const auto part = sheets[k].part;
    if (!part) continue;
    NumberCells numbers;
    auto record = sheet_columns(k, *part, parts[*part].events, index, segments,
                                number_cells != nullptr ? &numbers : nullptr);
    if (!record) continue;
    if (number_cells != nullptr) number_cells->push_back(numbers.in(*record));
    records.push_back(std::move(*record));
  }
  return records;
}

}  // namespace

std::vector<SensitiveColumns> find_sensitive_columns(std::span<const XmlPart> parts,
                                                     std::span<const TextSegment> segments,
                                                     std::span<const SheetEntry> sheets) {
  return find_columns(parts, segments, sheets, nullptr);
}

namespace {

// Whether a tag of the part is a formula ("f" after any prefix): only then
// can one of its cells hold a formula's text. The names are read as they
// stand, without walking the cells.
bool holds_formula(std::span<const XmlEvent> events) {
  return std::ranges::any_of(events, [](const XmlEvent& event) {
    if (event.kind != XmlEventKind::StartTag && event.kind != XmlEventKind::EmptyTag) return false;
    const std::string_view name = event.qualified_name();
    return name == "f" || name.ends_with(":f");
  });
}

}  // namespace

void read_formula_string_cells(std::span<const XmlPart> parts, std::span<const SheetEntry> sheets,
                               std::vector<TextSegment>& segments) {
  for (const SheetEntry& sheet : sheets) {
    if (!sheet.part) continue;
    const XmlPart& part = parts[*sheet.part];
    if (!holds_formula(part.events)) continue;
    const std::string label = part_label(kExcelKind, part.name);
    for_each_sheet_cell(part.events, [&](CellElement& cell) {
      if (!cell.has_formula || cell.cell_type != "str" || !has_value(cell)) return;
      segments.push_back(cell_segment(cell, *sheet.part, label, std::move(cell.value)));
    });
  }
}

std::vector<SensitiveColumns> read_sensitive_number_cells(std::span<const PackageEntry> entries,
                                                          std::span<const XmlPart> parts,
                                                          std::span<const SheetEntry> sheets,
                                                          std::vector<TextSegment>& segments) {
  const DateStyles date_styles = read_number_formats(entries);
  std::vector<std::size_t> number_cells;
  std::vector<SensitiveColumns> sensitive = find_columns(parts, segments, sheets, &number_cells);
  // A client list's numbers are most of a workbook's segments: their room is
  // taken once, at what was counted, rather than doubled as they come.
  std::size_t added = 0;
  for (const std::size_t count : number_cells) added += count;
  segments.reserve(segments.size() + added);
  for (const SensitiveColumns& record : sensitive) {
    const auto part_position = sheets[record.sheet].part;
    if (!part_position) continue;
    const XmlPart& part = parts[*part_position];
    const std::string label = part_label(kExcelKind, part.name);
    for_each_sheet_cell(part.events, [&](const CellElement& cell) {
      // A telephone copied from another sheet, a date built by DATE.
      if (cell.row <= record.header_row || !record.columns.contains(cell.column) || !holds_number(cell)) return;
      TextSegment segment = cell_segment(cell, *part_position, label, format_cell_value(cell, date_styles));
      segment.cell_event = cell.start_event;
      segment.replace_whole_cell = cell.has_formula;
      segments.push_back(std::move(segment));
    });
  }
  return sensitive;
}

}  // namespace vq::office
