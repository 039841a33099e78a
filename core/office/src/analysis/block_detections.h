// The detections of each block of a document, found by block rather than by
// a walk over the whole list, and what the column passes ask of them: whether
// they cover every letter and digit of a cell, ticking them with a column's
// reason, taking them out for a finding of the whole cell.
//
// Works on the caller's list; nothing shared. The const methods of one
// DetectionsByBlock may be called from several threads while none changes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vq/records/analysis.h"

namespace vq::office {

// Character positions [first, second) in a block.
using CharRange = std::pair<std::size_t, std::size_t>;

// A detection taken out stays in the list, marked, until compact() removes
// the marked ones, so that positions stay valid while a pass runs.
class DetectionsByBlock {
 public:
  explicit DetectionsByBlock(const std::vector<records::Detection>& detections);

  // Appends `d` to the list and to its block.
  void append(std::vector<records::Detection>& detections, records::Detection&& d);

  // The positions of the block's detections still in the list.
  [[nodiscard]] std::vector<std::size_t> of(std::uint32_t block) const;

  void drop(std::size_t position) { dropped_[position] = true; }
  // Room for a list of `detections` in all, of blocks below `blocks`, so
  // that place() changes nothing but one block's own positions.
  void make_room(std::size_t detections, std::size_t blocks);
  // Counts the detection at `position`, put in the list by the caller, as
  // one of `block`'s. May be called from several threads at once for
  // different blocks, each block's positions placed in their order.
  // Requires: make_room covered the position and the block.
  void place(std::size_t position, std::uint32_t block) { by_block_[block].push_back(position); }

  // Removes the dropped detections; the others keep their order.
  void compact(std::vector<records::Detection>& detections) const;

 private:
  void add(std::size_t position, const records::Detection& d);

  // By block index: the blocks of a document are numbered from 0 without gaps.
  std::vector<std::vector<std::size_t>> by_block_;
  std::vector<bool> dropped_;
};

// The character ranges of the detections at `positions`.
[[nodiscard]] std::vector<CharRange> ranges_of(const std::vector<records::Detection>& detections,
                                               std::span<const std::size_t> positions);

// Whether every letter and digit of the characters `field` of `text` lies in
// one of the ranges.
[[nodiscard]] bool covers_letters_and_digits(std::string_view text, CharRange field, std::vector<CharRange> ranges);

// The detections at `positions` that are not ticked become ticked with
// `reason`; the others keep theirs.
void tick_with_reason(std::vector<records::Detection>& detections, std::span<const std::size_t> positions,
                      const records::SharedText& reason);

}  // namespace vq::office
