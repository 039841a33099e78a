// Findings that come from spreadsheet columns: the finding covering one cell
// of a column whose header names personal data, and the spreading of those
// values to the other places of the document that show them, so that a
// surname taken from a "Nom" column is also treated in a comment, another
// sheet or a header, under the same key.
//
// Pure functions of their arguments; any thread, nothing shared.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vq/detect/category.h"
#include "vq/office/office_document.h"
#include "vq/records/analysis.h"

namespace vq::office {

// A ticked detection covering the block's text without its surrounding
// white space, with the id "b<block + 1>-c<n>"; nothing for a blank block.
// Its key is the category's prefix and the text's match_key, except for a
// telephone, keyed by its digits ("0" put back in front of nine digits).
[[nodiscard]] std::optional<records::Detection> cell_finding(const records::Block& block, detect::Category category,
                                                             records::SharedText reason, std::uint32_t n);

// The ticked detection of a whole cell value `trimmed` of block `block`,
// keyed as cell_finding keys it; its id and positions are the caller's.
// Requires: `trimmed` is not empty.
[[nodiscard]] records::Detection value_finding(std::string_view trimmed, std::uint32_t block,
                                               detect::Category category, records::SharedText reason);

// The folded runs of letters and digits of a text, in order.
[[nodiscard]] std::vector<std::string> value_words(std::string_view text);

// Appends a same-value detection "b<block + 1>-v<n>" for every other
// occurrence, in the blocks that are not sheet names and outside its own
// cell, of the values of the column findings (reason beginning "Colonne "),
// with the key and tick of the finding it comes from. Dates and values of fewer than three letters or
// digits do not spread; a single-word name spreads only to words written
// with a capital; an occurrence that meets any detection of its block is
// left alone. Changes nothing else.
// Requires: blocks[i].index == i, and every detection's block is a position
// in `blocks` with character positions in its text.
void analyse_column(std::span<const records::Block> blocks, std::vector<records::Detection>& detections);

// A copy of every field.
[[nodiscard]] records::Detection clone_detection(const records::Detection& detection);

}  // namespace vq::office
