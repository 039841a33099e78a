// Writing a text part of a package again with some texts changed: the runs'
// new texts put back into their text events, cells replaced whole or turned
// into inline strings, the new sheet names written wherever a sheet is named,
// comment and revision authors made anonymous, and the replaced values taken
// out of the copies of the data that no block covers (formula literals,
// pivot, chart and external-link caches, filters, texts shown in
// attributes).
//
// The part is not parsed again: its kept events are walked once, and every
// event that no edit concerns is written back exactly as read. Pure
// functions of their arguments; any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "vq/office/cell_rewriting.h"
#include "export/run_edits.h"
#include "export/sheet_renames.h"
#include "export/terms_pattern.h"
#include "vq/office/xml_part.h"

namespace vq::office {

// Which road a part is written for. The pattern of a restore maps the
// pseudonyms back to their values through the same places as an export's;
// what only an export does (pivot records emptied and refreshed on loading,
// the cached ranges of their dates and numbers dropped) it leaves alone.
enum class RewriteRoad : std::uint8_t { export_output, restore };

// A workbook's defined name that held a treated value, and its new name.
struct NameRename {
  std::string old_name;
  std::string new_name;  // "Nom_1", "Nom_2", … unused by the workbook

  bool operator==(const NameRename&) const = default;
};

// A workbook's table that is renamed or has renamed columns
// (table_renames.h), under the name formulas give it.
struct TableRename {
  std::string table;       // the table's displayName as read
  std::string new_name;    // "Tableau_1", … or `table` when only columns change
  std::uint32_t part = 0;  // the table's part in the package's parts
  std::vector<NameRename> columns;

  bool operator==(const TableRename&) const = default;
};

// What changes in one part.
struct PartEdits {
  RewriteRoad road = RewriteRoad::export_output;
  // The defined names renamed in the whole workbook, wherever a formula or
  // a definition names them. Requires: outlives the rewriting.
  std::span<const NameRename> name_renames;
  // The renamed tables, for the structured references of every formula; in
  // a table's own part, its renamed columns, also for the references that
  // name no table. Requires: both outlive the rewriting.
  std::span<const TableRename> table_renames;
  std::span<const NameRename> own_columns;
  RunEdits run_edits;
  // Start tags of number cells whose shown text was replaced: they become
  // inline-string cells, keeping any formula.
  std::unordered_set<std::uint32_t> inline_cells;
  CellReplacements cell_replacements;
};

// Enters the replacements of one block into the edits of its segment's part:
// the new texts of its runs and, for a cell whose shown text the workbook
// reader made a segment of, how the cell changes. A formula cell becomes an
// inline string holding the new text, without its formula, which would
// compute the old value again; another cell keeps its content around the
// new text.
// Requires: piece texts are valid UTF-8.
void add_segment_edits(const TextSegment& segment, std::span<const RangeReplacement> replacements,
                       PartEdits& edits);

// The new bytes of the part. Rebuilt tags write their values between double
// quotes. A records part of a pivot cache is written as its root alone when
// the pattern exists: the cache definition then asks to be refreshed on
// loading, which rebuilds the records from the sheet.
[[nodiscard]] std::string rewrite_xml_part(const XmlPart& part, const PartEdits& edits,
                                           std::span<const SheetRename> renames,
                                           const TermsPattern& terms);

// The same bytes in pieces of about a mebibyte, at least one, each ended
// between two events, handed to `take` one by one as each is closed: a large
// part never needs room for its whole length twice, as one growing string
// does, and a caller can compress the pieces as they come.
void rewrite_xml_part_in_pieces(const XmlPart& part, const PartEdits& edits, std::span<const SheetRename> renames,
                                const TermsPattern& terms, const std::function<void(std::string)>& take);

}  // namespace vq::office
