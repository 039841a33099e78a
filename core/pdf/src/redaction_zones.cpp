/*
 * Turns replacement items into two views of one page: a flag per character to remove, and the
 * rectangles to cover. Both read the same half-open character ranges, so the flags and the zones
 * must be built from the same character list.
 */
#include <algorithm>

#include "redaction_steps.h"
#include "vq/pdf/rects.h"

namespace vq::pdf {

CharFlags collect_removed_char_indexes(PageItems items, std::span<const PageChar> chars) {
  CharFlags removed(chars.size(), false);
  for (const records::ReplacementItem* item : items) {
    // Clipping the end keeps a range that runs past the page within the flags; generated
    // characters inside it stay unflagged.
    const std::size_t stop = std::min(item->end, chars.size());
    for (std::size_t i = item->start; i < stop; ++i)
      if (!chars[i].generated) removed[i] = true;
  }
  return removed;
}

bool holds_removed(std::span<const std::size_t> indexes, const CharFlags& removed) {
  return std::ranges::any_of(indexes, [&](std::size_t i) { return i < removed.size() && removed[i]; });
}

std::vector<RedactionZone> page_zones(PageItems items, std::span<const PageChar> chars) {
  std::vector<RedactionZone> zones;
  for (const records::ReplacementItem* item : items) {
    const std::vector<RangeRect> lines = char_range_rects(chars, item->start, item->end);
    for (std::size_t k = 0; k < lines.size(); ++k) {
      const RangeRect& r = lines[k];
      // Only the first line's zone carries the pseudonym, so a range over three lines does not
      // repeat it.
      zones.push_back({{r.x0, r.y0, r.x1, r.y1}, r.first, k == 0 ? item->pseudonym : std::nullopt});
    }
    if (item->area) zones.push_back({*item->area, std::nullopt, item->pseudonym});
    for (std::size_t k = 0; k < item->boxes.size(); ++k)
      zones.push_back({item->boxes[k], std::nullopt, k == 0 ? item->pseudonym : std::nullopt});
  }
  return zones;
}

bool overlaps(const ZoneRect& zone, const ZoneRect& bounds) {
  // The comparisons are strict, so rectangles that merely share an edge do not overlap. Each must
  // have its lower edges first.
  return zone[0] < bounds[2] && bounds[0] < zone[2] && zone[1] < bounds[3] && bounds[1] < zone[3];
}

std::vector<ZoneRect> zone_rects(std::span<const RedactionZone> zones) {
  std::vector<ZoneRect> rects;
  rects.reserve(zones.size());
  for (const RedactionZone& zone : zones) rects.push_back(zone.rect);
  return rects;
}

bool under_a_zone(std::span<const ZoneRect> zones, const ZoneRect& bounds) {
  return std::ranges::any_of(zones, [&](const ZoneRect& zone) { return overlaps(zone, bounds); });
}

}  // namespace vq::pdf
