// What only a workbook has: its sheet list, the columns whose header names
// personal data, and the text segments of cells whose text lives in the
// worksheet itself (a formula's text result; the numbers and dates of the
// sensitive columns, shown as the user reads them).
//
// The package reader calls these, in the order of the declarations below,
// after every text part is read; the analysis asks for the sensitive columns
// again. Pure functions of their arguments; any thread. Nothing here fails:
// missing or unreadable parts give fewer sheets, columns or segments.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vq/detect/category.h"
#include "vq/office/office_document.h"
#include "vq/office/xml_part.h"

namespace vq::office {

// One sheet whose header row names personal data.
struct SensitiveColumns {
  std::uint32_t sheet = 0;       // position in `sheets`
  std::uint32_t header_row = 0;  // from 1
  // Column (from 1) -> its category and its header, trimmed.
  std::unordered_map<std::uint32_t, std::pair<detect::Category, std::string>> columns;

  bool operator==(const SensitiveColumns&) const = default;
};

// The sheets of xl/workbook.xml in workbook order, each with the text part
// its relationship names.
[[nodiscard]] std::vector<SheetEntry> read_workbook_sheets(std::span<const PackageEntry> entries,
                                                           std::span<const XmlPart> parts);

// The sheets whose header row holds a column header that
// classify_column_header recognises. The header row is the first row holding
// strings that holds such a header, among the first rows holding strings:
// headers often sit under a title line, while a name far down a column is
// data.
[[nodiscard]] std::vector<SensitiveColumns> find_sensitive_columns(std::span<const XmlPart> parts,
                                                                   std::span<const TextSegment> segments,
                                                                   std::span<const SheetEntry> sheets);

// Appends one segment per formula cell whose cached result is a non-blank
// text, sheet by sheet.
void read_formula_string_cells(std::span<const XmlPart> parts, std::span<const SheetEntry> sheets,
                               std::vector<TextSegment>& segments);

// Appends one segment per number, date or formula-number cell below the
// header of a sensitive column, holding the text the cell shows; the segment
// names the cell's tag so that a replacement can turn it into a text cell.
// Gives the sensitive columns it found among the segments before its own,
// which are those find_sensitive_columns finds after them: its segments hold
// no string cell.
std::vector<SensitiveColumns> read_sensitive_number_cells(std::span<const PackageEntry> entries,
                                                          std::span<const XmlPart> parts,
                                                          std::span<const SheetEntry> sheets,
                                                          std::vector<TextSegment>& segments);

// open_office_document, handing out as well the sensitive columns that the
// workbook reader found (none for another kind), for an analysis that
// follows the reading.
[[nodiscard]] std::expected<OfficeDocument, std::string> open_office_document(
    std::span<const std::byte> bytes, std::uint8_t kind, std::vector<SensitiveColumns>& sensitive);

}  // namespace vq::office
