// Older and OpenDocument workbooks (.xls, .ods) turned into a new Excel
// package in memory, and the rule that gives a cell's text back its number
// or date type.
//
// The conversion keeps each sheet's name and visibility and every non-empty
// cell at its place with its value and type (number, text, boolean, date,
// one date style); formulas keep only the value the file stores for them.
// Pure functions of their arguments; any thread. The .xls reader (FreeXL) is
// handed the bytes through an anonymous in-memory file of its own call. It
// can crash or grow without bound on hostile bytes, so the application runs
// it in a helper program of its own (the pipeline's Env) and hands its
// answer to the conversion here.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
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
// The .xls bytes are read in this process: for development tools and tests.
[[nodiscard]] std::expected<std::vector<std::byte>, std::string> convert_to_xlsx(std::span<const std::byte> bytes);

// Reads an .xls workbook for the conversion: the answer that
// write_xls_answer writes for it, or a French description of why there is
// none (the reader stopped, ran out of time or of memory), which the
// conversion puts in its "Ce classeur ne peut pas être lu (…)" message.
using XlsReader = std::function<std::expected<std::string, std::string>(std::span<const std::byte> xls)>;

// As above, with an .xls workbook read by `read_xls` (an .ods workbook is
// still read here). The same workbook gives the same package, byte for
// byte, whichever reader answered.
[[nodiscard]] std::expected<std::vector<std::byte>, std::string> convert_to_xlsx(std::span<const std::byte> bytes,
                                                                                 const XlsReader& read_xls);

// Reads the .xls bytes with FreeXL, in this process, and writes its answer
// piece by piece to `write` (a workbook it cannot open is an answer too);
// stops early and returns false when `write` returns false. The whole work
// of the helper program that reads .xls workbooks for the application.
[[nodiscard]] bool write_xls_answer(std::span<const std::byte> xls,
                                    const std::function<bool(std::string_view piece)>& write);

// The value a typed cell gets for `text`: with `is_date`, a text d/m/yyyy
// (month 1-12, day 1-31, a day past its month's end running on) gives its
// day number counted from 30 December 1899; otherwise, or when the text is
// no such date, an integer or decimal-comma number of ASCII digits without
// a leading zero and with at most 15 significant digits (what Excel keeps)
// gives the number with a decimal point. Nothing for any other text.
[[nodiscard]] std::optional<std::string> typed_cell_value(std::string_view text, bool is_date);

}  // namespace vq::office
