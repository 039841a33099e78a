// Older and OpenDocument workbooks (.xls, .ods) turned into a new Excel
// package in memory, and the rule that gives a cell's text back its number
// or date type.
//
// The conversion keeps each sheet's name and visibility and every non-empty
// cell at its place with its value and type (number, text, boolean, date,
// one date style); formulas keep only the value the file stores for them.
// Pure functions of their arguments; any thread. The .xls reader is handed
// the bytes through an anonymous in-memory file of its own call.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vq::office {

// The .xlsx package of an .xls (BIFF, recognised by its compound-file
// signature) or .ods workbook (a ZIP whose mimetype says so). Fails with
// "Ce classeur ne peut pas être lu (…). S'il est protégé par un mot de
// passe, retirez la protection puis réessayez." for any other bytes, a
// damaged or password-protected workbook; "Ce classeur ne contient aucun
// onglet." without a sheet; "Onglet « … » illisible : …" when a sheet's
// cells cannot be read; the archive writer's message.
[[nodiscard]] std::expected<std::vector<std::byte>, std::string> convert_to_xlsx(std::span<const std::byte> bytes);

// The value a typed cell gets for `text`: with `is_date`, a text d/m/yyyy
// (month 1-12, day 1-31, a day past its month's end running on) gives its
// day number counted from 30 December 1899; otherwise, or when the text is
// no such date, an integer or decimal-comma number of ASCII digits without
// a leading zero and with at most 15 significant digits (what Excel keeps)
// gives the number with a decimal point. Nothing for any other text.
[[nodiscard]] std::optional<std::string> typed_cell_value(std::string_view text, bool is_date);

}  // namespace vq::office
