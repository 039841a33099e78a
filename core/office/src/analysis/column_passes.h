// The findings the analysis adds to a workbook or a CSV file after the
// detection of its blocks: one per cell of a column whose header names
// personal data, the other occurrences of those values, and the sheet names
// that hold a person's name. On the caller's thread; nothing shared.
#pragma once

#include <span>
#include <vector>

#include "vq/office/office_document.h"
#include "vq/records/analysis.h"

namespace vq::office {

// Column findings "-c", same values "-v", sheet names "-o", then the person
// keys of the whole list again.
// Requires: `blocks` are document_blocks of the workbook, `detections` the
// block detection's, each with its block.
void add_workbook_findings(const Package& workbook, std::span<const records::Block> blocks,
                           std::vector<records::Detection>& detections);

// Column findings "-k", same values "-v", then the person keys again; gives
// the file's one sheet view.
// Requires: `blocks` are the lines of the file, `detections` as above.
[[nodiscard]] records::Sheet add_csv_findings(std::span<const records::Block> blocks,
                                            std::vector<records::Detection>& detections);

}  // namespace vq::office
