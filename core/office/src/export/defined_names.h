// The defined names of a workbook and the bookmarks of a Word document that
// hold a treated value, renamed with every reference to them: a name
// ("Clients_Dupont") is shown in the name box or the bookmark list and in
// every formula or link that uses it, and no other rule reaches it without
// breaking those references. Pure functions; any thread.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vq/office/office_document.h"
#include "export/part_rewriting.h"
#include "export/terms_pattern.h"

namespace vq::office {

// The names of xl/workbook.xml in which the pattern finds a treated value as
// a whole word, in the order they are defined, each once (a name defined for
// several sheets is one rename). Excel's own names (_xlnm.) never change.
[[nodiscard]] std::vector<NameRename> plan_name_renames(const Package& package, const TermsPattern& terms);

// The bookmarks of word/document.xml whose name holds a treated value as a
// whole word, in their order, each once: "Signet_1", "Signet_2", … unused
// by the document. Word's hidden bookmarks (a name that starts with "_")
// never change.
[[nodiscard]] std::vector<NameRename> plan_bookmark_renames(const Package& package, const TermsPattern& terms);

// The new name of `name`, compared as Excel and Word compare names (ASCII case
// ignored); nothing when it is not renamed.
[[nodiscard]] const std::string* renamed_name(std::string_view name, std::span<const NameRename> renames);

// The formula with every use of a renamed name written with its new name:
// an identifier outside string literals and quoted sheet names, not called
// as a function, not a sheet's name before "!" nor a table's before "[".
// A table of `tables` is written with its new name before "[", and the
// columns its structured reference names with their new names; a reference
// that names no table ("[@Dupont]") reads `own_columns`, those of the table
// whose part holds the formula.
// Requires: formula is valid UTF-8, references resolved.
[[nodiscard]] std::string rename_names_in_formula(std::string_view formula, std::span<const NameRename> renames,
                                                  std::span<const TableRename> tables = {},
                                                  std::span<const NameRename> own_columns = {});

// A Word field instruction (" REF Dupont \h ", "HYPERLINK \l \"Dupont\"")
// with every word that is a renamed bookmark, quoted or not, written with
// its new name.
[[nodiscard]] std::string rename_bookmarks_in_field(std::string_view instruction, std::span<const NameRename> renames);

}  // namespace vq::office
