// The findings of an export sorted into what they replace: ranges of block
// texts, whole workbook cells, and the values both take away. Pure; any
// thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "export/run_edits.h"
#include "export/terms_pattern.h"
#include "vq/records/analysis.h"
#include "vq/records/output.h"

namespace vq::office {

struct CellItem {
  std::string reference;  // "<sheet position>!<address>", as the item gave it
  std::string replacement;
};

struct ClassifiedItems {
  BlockReplacements blocks;
  // The values the block ranges take away, in item order; a value taken
  // away again with the same replacement only once.
  std::vector<ReplacementPair> pairs;
  std::vector<CellItem> cells;
  std::size_t zones = 0;
};

// The text of a block by its number; nothing past the last block.
using BlockText = std::function<std::optional<std::string>(std::uint32_t)>;

// Requires: block texts are valid UTF-8.
ClassifiedItems classify_items(std::span<const records::ReplacementItem> items, const BlockText& block_text,
                               records::ExportMode mode);

// The same without the values taken away (`pairs` stays empty), for a text
// or CSV file: its lines are its whole text, so there is nowhere else to
// look for them.
ClassifiedItems classify_line_items(std::span<const records::ReplacementItem> items, records::ExportMode mode);

}  // namespace vq::office
