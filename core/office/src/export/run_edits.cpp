#include "export/run_edits.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "vq/text/unicode.h"

namespace vq::office {
namespace {

// One character of the block's text and the run it comes from; a separator
// the reader inserted belongs to no run.
struct BlockChar {
  std::string_view bytes;
  std::optional<std::uint32_t> event;
};

std::vector<BlockChar> block_chars(std::span<const TextPiece> pieces) {
  std::vector<BlockChar> chars;
  for (const TextPiece& piece : pieces) {
    const std::string_view text = piece.text;
    std::optional<std::uint32_t> event;
    if (piece.kind == TextPiece::Kind::Run) event = piece.event;
    for (std::size_t pos = 0; pos < text.size();) {
      const std::size_t start = pos;
      (void)text::next_code_point(text, pos);  // only the move past it counts
      chars.push_back({text.substr(start, pos - start), event});
    }
  }
  return chars;
}

}  // namespace

void distribute_range_edits(std::span<const TextPiece> pieces, std::span<const RangeReplacement> edits,
                            RunEdits& run_edits) {
  const auto first_run = std::ranges::find(pieces, TextPiece::Kind::Run, &TextPiece::kind);
  if (first_run == pieces.end()) return;
  for (const TextPiece& piece : pieces) {
    if (piece.kind == TextPiece::Kind::Run) run_edits.insert_or_assign(piece.event, std::string());
  }
  const std::vector<BlockChar> chars = block_chars(pieces);
  std::vector<const RangeReplacement*> ordered;
  ordered.reserve(edits.size());
  for (const RangeReplacement& edit : edits) ordered.push_back(&edit);
  std::ranges::stable_sort(ordered, {}, &RangeReplacement::start);

  // Where a replacement goes when its range holds no run character: the run
  // written to last, so that it lands where the reader would look for it.
  std::uint32_t fallback = first_run->event;
  std::size_t cursor = 0;
  std::size_t p = 0;
  while (p < chars.size()) {
    while (cursor < ordered.size() && ordered[cursor]->end <= p) ++cursor;
    if (cursor < ordered.size() && ordered[cursor]->start <= p) {
      const RangeReplacement& edit = *ordered[cursor];
      const std::size_t stop = std::min(edit.end, chars.size());
      std::uint32_t target = fallback;
      for (std::size_t k = p; k < stop; ++k) {
        if (chars[k].event) {
          target = *chars[k].event;
          break;
        }
      }
      run_edits[target] += edit.text;
      fallback = target;
      ++cursor;
      p = std::max(stop, p + 1);
      continue;
    }
    if (const auto event = chars[p].event) {
      run_edits[*event] += chars[p].bytes;
      fallback = *event;
    }
    ++p;
  }
}

}  // namespace vq::office
