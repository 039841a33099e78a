// The grid view of workbooks and CSV files, and the cells of further rows.
#include <algorithm>

#include "vq/office/cell_values.h"
#include "vq/office/csv_fields.h"
#include "vq/office/sheet_grid.h"
#include "vq/text/unicode.h"

namespace vq::office {
namespace {

bool is_blank(std::string_view text) { return text::trim(text).empty(); }

// Both bounds belong to the window, so a window whose first row is greater than its last holds no
// row.
bool outside(const RowWindow& window, std::uint32_t row) { return row < window.first || row > window.last; }

// Here rows and cols are the highest row and column among the kept cells, not counts of them;
// total_rows also takes in rows outside the window.
void keep(records::Sheet& sheet, records::Cell cell) {
  sheet.rows = std::max(sheet.rows, cell.row);
  sheet.cols = std::max(sheet.cols, cell.col);
  sheet.cells.push_back(std::move(cell));
}

void read_workbook_cells(const Package& workbook, std::uint32_t part, const SegmentIndex& index,
                         const DateStyles& date_styles, const RowWindow& window, records::Sheet& sheet) {
  for_each_sheet_cell(workbook.parts[part].events, [&](const CellElement& cell) {
    // A cell past kMaxColumns is left out like one outside the window, even when its row is inside
    // it.
    const bool kept = !outside(window, cell.row) && cell.column <= kMaxColumns;
    // A cell left out only counts for the row count and the truncation:
    // once both hold what it could give, its text need not be built. Most
    // cells of a large sheet lie below the window.
    if (!kept && sheet.truncated && cell.row <= sheet.total_rows) return;
    auto shown = cell_display_text(cell, part, index, workbook.segments, date_styles);
    // Returning before the counters change keeps a cell with nothing to show from raising
    // total_rows or marking the sheet truncated.
    if (!shown) return;
    sheet.total_rows = std::max(sheet.total_rows, cell.row);
    if (!kept) {
      sheet.truncated = true;
      return;
    }
    keep(sheet, {cell.row, cell.column, std::move(shown->text), shown->segment, std::nullopt, std::nullopt});
  });
}

}  // namespace

records::Sheet csv_sheet(std::span<const records::Block> lines, char32_t separator, std::optional<RowWindow> window) {
  const RowWindow rows = window.value_or(kDefaultRows);
  records::Sheet sheet;
  sheet.name = "Tableau";
  for (const records::Block& line : lines) {
    // Blank lines are left out of total_rows but still use up a row number, since row comes from
    // line.index: text at indexes 0 and 2 gives rows 1 and 3.
    if (is_blank(line.text)) continue;
    const std::uint32_t row = line.index + 1;
    sheet.total_rows = std::max(sheet.total_rows, row);
    if (outside(rows, row)) {
      sheet.truncated = true;
      continue;
    }
    const std::vector<char32_t> chars = line_characters(line.text);
    std::uint32_t column = 0;
    for (const FieldRange& field : split_csv_line(std::span<const char32_t>(chars), separator)) {
      // Counted before the blank test so that empty fields hold their place: "a;;c" split at ';'
      // puts c in column 3.
      ++column;
      std::string text = string_from_chars(std::span(chars).subspan(field.start, field.end - field.start));
      // Tested before the column limit, so blank fields beyond kMaxColumns do not mark the sheet
      // truncated.
      if (is_blank(text)) continue;
      if (column > kMaxColumns) {
        sheet.truncated = true;
        continue;
      }
      // The character range is half-open and indexes chars, not the bytes of line.text.
      keep(sheet, {row, column, std::move(text), line.index, records::CharIndex{field.start},
                   records::CharIndex{field.end}});
    }
  }
  return sheet;
}

std::vector<records::Sheet> workbook_sheets(const Package& workbook, std::optional<SheetRequest> request) {
  const DateStyles date_styles = read_number_formats(workbook.entries);
  const SegmentIndex index = build_segment_index(workbook.parts, workbook.segments);
  const RowWindow window = request ? request->rows : kDefaultRows;
  std::vector<records::Sheet> sheets;
  sheets.reserve(workbook.sheets.size());
  for (std::uint32_t k = 0; k < workbook.sheets.size(); ++k) {
    const SheetEntry& entry = workbook.sheets[k];
    // Each entry gets a sheet, read or not, so positions in the result match workbook.sheets;
    // sheet_cells relies on this when it indexes by sheet number.
    records::Sheet& sheet = sheets.emplace_back();
    sheet.name = entry.name;
    sheet.hidden = entry.hidden;
    // A request fills only the sheet it names; the others keep just their name and visibility.
    if ((request && request->sheet != k) || !entry.part) continue;
    read_workbook_cells(workbook, *entry.part, index, date_styles, window, sheet);
  }
  return sheets;
}

std::expected<std::vector<records::Cell>, std::string> sheet_cells(std::span<const std::byte> bytes,
                                                                   std::uint32_t sheet, std::uint32_t first_row,
                                                                   std::uint32_t last_row, std::uint8_t kind) {
  const RowWindow window{first_row, last_row};
  // By the document's kind, not by its bytes: a CSV file whose first header
  // is "PK" starts like a ZIP archive.
  if (kind == kExcelKind) {
    auto document = open_office_document(bytes, kExcelKind);
    if (!document) return std::unexpected(document.error());
    const Package& workbook = *document->package();
    if (sheet >= workbook.sheets.size()) return std::unexpected(std::string("Onglet introuvable"));
    auto sheets = workbook_sheets(workbook, SheetRequest{sheet, window});
    return std::move(sheets[sheet].cells);
  }
  const auto document = open_office_document(bytes, kCsvKind);
  const std::vector<records::Block> lines = document_blocks(*document);
  // The separator is detected from all the lines, not just those in the window, so the choice does
  // not vary with the rows requested.
  return csv_sheet(lines, detect_csv_separator(lines), window).cells;
}

}  // namespace vq::office
