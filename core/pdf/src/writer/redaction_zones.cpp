/*
 * Turns a page's replacement items into character flags, which decide what text is dropped, and
 * into rectangles, which decide where the page is covered. Flags go by position in `chars`, so
 * they hold only for the reading of the page they were computed from. The overlap tests then let
 * select_objects pass over objects clear of the zones before it looks at flags.
 */
#include <algorithm>

#include "writer/redaction_steps.h"
#include "vq/pdf/rects.h"

namespace vq::pdf {

namespace {

// Edges count here, unlike in overlaps: a box from x 10 to 20 has its centre at 15 and is taken by
// an area starting at 15, but not by one starting at 16.
bool centre_inside(const records::PageRect& box, const records::PageRect& area) {
  const float x = (box.x0 + box.x1) / 2, y = (box.y0 + box.y1) / 2;
  return x >= area.x0 && x <= area.x1 && y >= area.y0 && y <= area.y1;
}

}  // namespace

CharFlags collect_removed_char_indexes(PageItems items, std::span<const PageChar> chars) {
  CharFlags removed(chars.size(), false);
  for (const records::ReplacementItem* item : items) {
    // Clamped to the page: with 100 characters, a range 90 to 120 flags 90 to 99, and one starting
    // at 100 flags nothing.
    const std::size_t stop = std::min(item->end.value, chars.size());
    for (std::size_t i = item->start.value; i < stop; ++i)
      if (!chars[i].generated) removed[i] = true;
    // What OCR read in a picture and a box covers: the text layer's own
    // characters there (invisible text over a scan, split or garbled where
    // OCR read the value whole) go with the pixels.
    for (const records::PageRect& box : item->boxes)
      for (std::size_t i = 0; i < chars.size(); ++i)
        if (!chars[i].generated && chars[i].box && centre_inside(*chars[i].box, box)) removed[i] = true;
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
      zones.push_back({lines[k].rect, lines[k].first, k == 0 ? item->pseudonym : std::nullopt});
    }
    // An area adds a zone but flags no character in collect_removed_char_indexes.
    if (item->area) zones.push_back({*item->area, std::nullopt, item->pseudonym});
    for (std::size_t k = 0; k < item->boxes.size(); ++k)
      zones.push_back({item->boxes[k], std::nullopt, k == 0 ? item->pseudonym : std::nullopt});
  }
  return zones;
}

bool overlaps(const records::PageRect& zone, const records::PageRect& bounds) {
  return zone.x0 < bounds.x1 && bounds.x0 < zone.x1 && zone.y0 < bounds.y1 && bounds.y0 < zone.y1;
}

std::vector<records::PageRect> zone_rects(std::span<const RedactionZone> zones) {
  std::vector<records::PageRect> rects;
  rects.reserve(zones.size());
  for (const RedactionZone& zone : zones) rects.push_back(zone.rect);
  return rects;
}

bool under_a_zone(std::span<const records::PageRect> zones, const records::PageRect& bounds) {
  // Without zones this is false, so select_objects picks no image.
  return std::ranges::any_of(zones, [&](const records::PageRect& zone) { return overlaps(zone, bounds); });
}

}  // namespace vq::pdf
