// The text form of a restore: a text, Markdown or CSV file with its
// pseudonyms replaced. Pure; any thread.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "vq/office/office_document.h"
#include "vq/office/office_restore.h"
#include "vq/records/analysis.h"
#include "vq/table/restore.h"

namespace vq::office {

// The new file in UTF-8, each line with its own terminator, with a
// byte-order mark on the rule of the export (the source had one, or is a
// CSV file that was not UTF-8). In a CSV file (`csv`) each field is
// restored alone: in a quoted field the restored values' quotes are
// doubled; an unquoted field that a restored value gives a separator, a
// quote or a line break is written quoted.
[[nodiscard]] std::expected<RestoredFile, std::string> restore_text_lines(std::string_view source,
                                                                          const TextLines& text,
                                                                          std::span<const records::Block> lines,
                                                                          bool csv, const table::Restorer& restorer);

}  // namespace vq::office
