// The tables of a workbook whose name or column names hold a treated value.
// A table's name is shown in the name box and in every formula that names
// it, a column's name is its header cell's text and part of every
// structured reference ("Clients[Dupont]"): a table is renamed "Tableau_1",
// "Tableau_2"… like a defined name, and a column gets a label of its own,
// "Colonne_1", "Colonne_2"…, unique in its table since Excel refuses two
// columns of one name, written both as the column's name and into its
// header cell, which must show the same text. Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "export/part_rewriting.h"
#include "export/terms_pattern.h"
#include "vq/office/office_document.h"

namespace vq::office {

struct TablePlan {
  // Each renamed table's `name` and `displayName`, both to its new name:
  // the names a formula, a pivot table's source or the table itself use.
  std::vector<NameRename> names;
  std::vector<TableRename> tables;  // renamed or with renamed columns, in part order
};

// The tables of the package's table parts (xl/tables/) whose name or column
// names the pattern finds a treated value in, as whole words. New names
// avoid the names of every table and defined name of the workbook and those
// of `taken` (the defined names' new names); new column labels avoid the
// other names of their table. The header cells of renamed columns are
// entered into the edits of their worksheet part, found through the sheet's
// relationships; a table with a header row that no sheet's relationships
// reach keeps its columns' names.
// Requires: `edits` holds one entry per part of the package.
[[nodiscard]] TablePlan plan_table_renames(const Package& package, const TermsPattern& terms,
                                           std::span<const NameRename> taken, std::vector<PartEdits>& edits);

// The structured reference that starts at `formula[open]` ('['), up to its
// closing bracket, with the column names of `columns` written with their
// new names; `end` is set past the closing bracket (or the formula's end).
// Special characters in a column name are read with their "'" escapes.
[[nodiscard]] std::string rename_structured_reference(std::string_view formula, std::size_t open,
                                                      std::span<const NameRename> columns, std::size_t& end);

}  // namespace vq::office
