// Putting the values of a correspondence table back into a pseudonymised
// Word, Excel or PowerPoint package, text or CSV file.
//
// A package's text zones are restored run by run, each value in the run of
// its pseudonym's first character, so that every run keeps its markup; in a
// workbook a cell that was one pseudonym gets its number or date type back
// (cells with a formula keep it and stay as they are typed), and sheets
// whose names held pseudonyms get those names back wherever the workbook
// names them. A text file comes out in UTF-8, each line with its own
// terminator, with a byte-order mark when the file had one; in a CSV file a
// restored value is quoted where the separator, a quote or a line break
// would shift the columns.
//
// Pure functions of their arguments: nothing is cached, the bytes and the
// table are not changed; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "vq/table/restore.h"
#include "vq/table/table.h"

namespace vq::office {

struct RestoredFile {
  std::vector<std::byte> bytes;
  std::vector<std::string> unknown;  // pseudonyms the table does not hold, once each, in the order met
  std::size_t replaced = 0;
};

// Adds the outcome's count to the totals and appends its unknown
// pseudonyms that the totals do not list yet, in order; the outcome's list
// is consumed.
void merge_restore_outcome(RestoredFile& totals, table::RestoreOutcome& outcome);

// `kind` is the pipeline's file kind (0 Word, 1 Excel, 2 PowerPoint, any
// other a text file). Fails with the reader's message, or the archive
// writer's. A document without a pseudonym gives `replaced` 0 and, for a
// package, every entry with its own bytes.
[[nodiscard]] std::expected<RestoredFile, std::string> restore_office_document(
    std::span<const std::byte> bytes, std::uint8_t kind, std::span<const table::Correspondence> correspondences);

}  // namespace vq::office
