// Texts of a package that name sheets (formulas, defined names, chart
// series, hyperlink locations, pivot-cache sources) rewritten to follow the
// sheets' new names, and the string literals of formulas passed through the
// terms pattern.
//
// Pure functions of their arguments; any thread. Texts are UTF-8, with their
// XML references resolved unless said otherwise.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "export/sheet_renames.h"
#include "export/terms_pattern.h"

namespace vq::office {

// The text with every reference to a renamed sheet rewritten in one pass, so
// that no reference is renamed twice: 'Old'!, Old! (when the name is made of
// letters, digits, '.' and '_' and follows no such character or apostrophe)
// and both ends of 3-D references ('First:Last'!, First:Last!). Names are
// compared byte for byte; the first rename of a name counts. The new
// reference is always quoted: Dupont!A1 -> 'Onglet 1'!A1.
// Requires: text is valid UTF-8.
[[nodiscard]] std::string rewrite_sheet_references(std::string_view text, std::span<const SheetRename> renames);

// The new value of an attribute that names a sheet: a workbook sheet's
// `name`, any `sheet`, any `location`, a pivot source's `ref`; nothing when
// the attribute names no sheet or keeps its value.
// Requires: value is valid UTF-8.
[[nodiscard]] std::optional<std::string> rename_attribute_value(std::string_view element, std::string_view attribute,
                                                                std::string_view value,
                                                                std::span<const SheetRename> renames);

// The text of a formula element with its sheet references renamed and the
// content of its string literals substituted ("" inside a literal stays part
// of it), escaped for XML ('&', '<', '>'); nothing when it does not change.
// Requires: formula is valid UTF-8.
[[nodiscard]] std::optional<std::string> rewrite_formula_text(std::string_view formula,
                                                              std::span<const SheetRename> renames,
                                                              const TermsPattern& terms);

}  // namespace vq::office
