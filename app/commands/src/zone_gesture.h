// What one mouse gesture on a PDF page selects, from the page's characters:
// a drag from one word to another (the run between them, snapped to whole
// words), a frame (every uninterrupted run of characters whose middles lie
// inside it), or, where a frame holds no text, the frame itself as a zone
// without text. Coordinates from the interface are page points from the
// top-left corner, y downwards; the characters' boxes are the page's own,
// from the bottom-left corner.
//
// A pure function; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "vq/pdf/page_char.h"
#include "vq/records/analysis.h"

namespace vq::commands {

struct ZoneGesture {
  std::uint16_t page = 0;
  // The frame: left, top, width, height.
  float x = 0, y = 0, w = 0, h = 0;
  // Where the drag started and ended, when the interface says.
  std::optional<pdf::Point> depart;
  std::optional<pdf::Point> arrivee;
};

// The page's characters and height in points, and whether OCR read them.
struct GesturePage {
  std::span<const pdf::PageChar> chars;
  float height = 0;
  bool from_ocr = false;
};

// The hand selections of the gesture, without ids: none, one zone, or one
// per run of text.
// Requires: the gesture's numbers are finite.
[[nodiscard]] std::vector<records::Detection> gesture_selections(const GesturePage& page, const ZoneGesture& gesture);

}  // namespace vq::commands
