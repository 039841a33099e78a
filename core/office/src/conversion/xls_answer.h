// The answer of the .xls reader: an .xls workbook's sheets and typed cells as
// a stream of bytes (doc/xls_answer_format.md), written by the reader
// (FreeXL, run in a helper program) and read back by the converter.
//
// Writing the answer of one workbook and reading one answer belong to one
// thread each; both are pure functions of their input otherwise.
#pragma once

#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "workbook/workbook_source.h"

namespace vq::office {

// Writes the answer for `source` (its sheets, then each sheet's cells in
// order, up to the first sheet that cannot be read) piece by piece to
// `write`; stops early when `write` returns false, and then returns false.
[[nodiscard]] bool write_source_answer(WorkbookSource& source, const std::function<bool(std::string_view)>& write);

// Writes the answer of a workbook the reader cannot open.
[[nodiscard]] bool write_unreadable_answer(std::string_view description,
                                           const std::function<bool(std::string_view)>& write);

// The workbook an answer holds, checked whole before anything is handed out,
// its cells decoded one sheet at a time as the conversion asks for them (in
// sheet order). The error: the reader's description of a workbook it could
// not open, or "réponse du lecteur .xls illisible" for bytes that are no
// well-formed answer. Requires: `answer` outlives the source.
[[nodiscard]] SourceResult open_answer_source(std::string_view answer);

}  // namespace vq::office
