// The findings the analysis adds to a workbook or a CSV file after the
// detection of its blocks: one per cell of a column whose header names
// personal data, the other occurrences of those values, and the sheet names
// that hold a person's name. Nothing shared: a large list is read on a few
// threads of the pass's own, ended when it returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "vq/office/office_document.h"
#include "vq/records/analysis.h"
#include "workbook/workbook.h"

namespace vq::office {

// One cell of a sensitive column below its header: its segment (its block),
// its column's category and its column's reason in `ColumnCells::reasons`.
struct ColumnCell {
  std::uint32_t segment = 0;
  detect::Category category = detect::Category::personne;
  std::uint32_t reason = 0;
};

// The cells of a workbook's sensitive columns, sheet after sheet in the
// order of the columns found, each sheet's cells in their order; gathered
// before the block detections are listed, so that the list takes its room
// once.
struct ColumnCells {
  std::vector<ColumnCell> cells;
  std::vector<records::SharedText> reasons;  // "Colonne « header » de l'onglet « sheet »"
  // At most this many column findings come of the cells: one per block.
  std::size_t most_findings = 0;
};

// Requires: `sensitive` is find_sensitive_columns of the workbook.
[[nodiscard]] ColumnCells gather_column_cells(const Package& workbook, std::span<const SensitiveColumns> sensitive);

// Column findings "-c", same values "-v", sheet names "-o", then the person
// keys of the whole list again.
// Requires: `gathered` is gather_column_cells of the workbook, `blocks` are
// its document_blocks, `detections` the block detection's, each with its
// block.
void add_workbook_findings(const Package& workbook, const ColumnCells& gathered,
                           std::span<const records::Block> blocks, std::vector<records::Detection>& detections);

// At most this many findings come of the sensitive columns of a CSV file
// whose lines are `blocks`.
[[nodiscard]] std::size_t most_csv_column_findings(std::span<const records::Block> blocks);

// Column findings "-k", same values "-v", then the person keys again; gives
// the file's one sheet view.
// Requires: `blocks` are the lines of the file, `detections` as above.
[[nodiscard]] records::Sheet add_csv_findings(std::span<const records::Block> blocks,
                                            std::vector<records::Detection>& detections);

}  // namespace vq::office
