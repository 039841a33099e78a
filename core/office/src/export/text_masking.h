// The text form of an export: a text, Markdown or CSV file rebuilt line by
// line with the treated ranges replaced. Pure; any thread.
#pragma once

#include <string>
#include <string_view>

#include "vq/office/office_document.h"
#include "export/run_edits.h"

namespace vq::office {

// The new file, in UTF-8, each line with its own terminator. It starts with
// a byte-order mark when `source` had one and, for a CSV or TSV file
// (`csv`), when `source` was not UTF-8: Excel reads a UTF-8 file without
// the mark in the Windows code page. In a CSV or TSV file a replacement
// that runs over separators keeps them and their quotes: it goes into its
// first field, and its parts in the later fields are emptied.
[[nodiscard]] std::string mask_text_lines(std::string_view source, const TextLines& text,
                                          const BlockReplacements& replacements, bool csv);

}  // namespace vq::office
