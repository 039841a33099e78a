// Replacements placed by character position in a block's text, spread over
// the text events the block was read from: a name may lie across two or three
// runs of different formatting, and each run keeps its markup.
//
// Positions count characters (Unicode scalar values) of the block's text,
// the unit of the findings' ranges. Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "vq/office/xml_part.h"

namespace vq::office {

// Characters [start, end) of a block's text replaced by `text`.
struct RangeReplacement {
  std::size_t start = 0;
  std::size_t end = 0;
  std::string text;

  bool operator==(const RangeReplacement&) const = default;
};

// Block number -> the replacements of that block, in the order they were
// taken.
using BlockReplacements = std::unordered_map<std::uint32_t, std::vector<RangeReplacement>>;

// Text event number -> the complete new text of that event, not escaped.
using RunEdits = std::unordered_map<std::uint32_t, std::string>;

// Sets the new text of every run of the block in `run_edits`, replacing
// entries already there; runs of other blocks are left alone. Each
// replacement goes whole into the run of its first replaced character that
// lies in a run; the replaced characters of later runs are taken out of
// them. Edits are taken in order of `start` (equal starts in list order); an
// empty or inverted range, one that lies inside a range already applied and
// one that starts past the end change nothing, and a range that ends past the
// end replaces up to it. Of two ranges that overlap, the later one's text
// follows the earlier one's and replaces only what lies beyond it.
// Requires: piece texts are valid UTF-8.
void distribute_range_edits(std::span<const TextPiece> pieces, std::span<const RangeReplacement> edits,
                            RunEdits& run_edits);

}  // namespace vq::office
