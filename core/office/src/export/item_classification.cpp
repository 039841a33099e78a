#include "export/item_classification.h"

#include <string_view>
#include <unordered_map>
#include <utility>

#include "vq/office/package_masking.h"

namespace vq::office {
namespace {

using Ranges = std::unordered_map<std::uint32_t, std::vector<std::pair<std::size_t, std::size_t>>>;

std::string replacement_of(const records::ReplacementItem& item, records::ExportMode mode) {
  if (item.general) return *item.general;
  if (mode == records::ExportMode::pseudonymise && item.pseudonym) return *item.pseudonym;
  return std::string(kMaskText);
}

// Ranges that only touch (one ends where the other starts) do not overlap.
bool overlaps_generalised(const Ranges& generalised, const records::ReplacementItem& item) {
  const auto found = generalised.find(*item.block);
  if (found == generalised.end()) return false;
  for (const auto& [start, end] : found->second) {
    if (item.start.value < end && start < item.end.value) return true;
  }
  return false;
}

// `block_text` null: no pairs.
ClassifiedItems classify(std::span<const records::ReplacementItem> items, const BlockText* block_text,
                         records::ExportMode mode) {
  Ranges generalised;
  for (const records::ReplacementItem& item : items) {
    if (item.general && !item.cell && item.block) {
      generalised[*item.block].emplace_back(item.start.value, item.end.value);
    }
  }
  ClassifiedItems out;
  // At most one replaced value per item: the list takes its room once, and
  // its values stay where they are while the items are sorted.
  if (block_text != nullptr) out.pairs.reserve(items.size());
  // The patterns built from the pairs take the first pair of each value: a
  // value taken away again with the same replacement, as a column's repeated
  // values are, is recorded once. Views the pairs' values.
  std::unordered_map<std::string_view, std::size_t> first_pair_of;
  // The items of a block come together: its text is built once for them.
  std::optional<std::uint32_t> held_block;
  std::optional<std::string> held_text;
  for (const records::ReplacementItem& item : items) {
    if (!item.general && item.block && overlaps_generalised(generalised, item)) continue;
    if (item.cell) {
      out.cells.push_back({*item.cell, replacement_of(item, mode)});
      ++out.zones;
      continue;
    }
    if (!item.block) continue;
    std::string replacement = replacement_of(item, mode);
    const std::uint32_t block = *item.block;
    // An inverted range takes nothing away; recording the rest of the block
    // as a replaced value would have the pattern replace it everywhere.
    const std::size_t start = item.start.value;
    const std::size_t end = item.end.value;
    if (block_text != nullptr && start < end) {
      if (held_block != block) {
        held_text = (*block_text)(block);
        held_block = block;
      }
      if (held_text) {
        std::string value = char_substring(*held_text, start, end - start);
        const auto first = first_pair_of.find(value);
        if (first == first_pair_of.end()) {
          out.pairs.push_back({std::move(value), replacement});
          first_pair_of.emplace(out.pairs.back().value, out.pairs.size() - 1);
        } else if (out.pairs[first->second].replacement != replacement) {
          out.pairs.push_back({std::move(value), replacement});
        }
      }
    }
    out.blocks[block].push_back({start, end, std::move(replacement)});
    ++out.zones;
  }
  return out;
}

}  // namespace

ClassifiedItems classify_items(std::span<const records::ReplacementItem> items, const BlockText& block_text,
                               records::ExportMode mode) {
  return classify(items, &block_text, mode);
}

ClassifiedItems classify_line_items(std::span<const records::ReplacementItem> items, records::ExportMode mode) {
  return classify(items, nullptr, mode);
}

}  // namespace vq::office
