#include "zone_gesture.h"

#include <algorithm>
#include <utility>

#include "hand_selections.h"
#include "vq/pdf/rects.h"
#include "vq/text/unicode.h"
#include "whole_number.h"

namespace vq::commands {
namespace {

using pdf::PageChar;
using pdf::Point;

// How far outside a character's box a drag may start or end on it.
constexpr float kReach = 1.5f;
// A line apart counts much more than a word apart when an end point is in a
// margin.
constexpr float kLineWeight = 8.0f;
// The thinnest frame that can be a zone, and the height a thinner frame is
// grown to so that it still meets the middles of a line's characters.
constexpr float kMinZoneSide = 6.0f;

using Run = std::pair<std::size_t, std::size_t>;  // [first, end)

bool blank(const PageChar& c) { return text::trim(c.text).empty(); }
bool usable(const PageChar& c) { return !c.generated && c.box && !blank(c); }
bool word_like(const PageChar& c) { return pdf::is_word_like(c.text, c.generated); }

std::optional<std::size_t> touched(std::span<const PageChar> chars, Point p) {
  for (std::size_t i = 0; i < chars.size(); ++i) {
    if (!usable(chars[i])) continue;
    const records::PageRect& b = *chars[i].box;
    if (b.x0 - kReach <= p.x && p.x <= b.x1 + kReach && b.y0 - kReach <= p.y && p.y <= b.y1 + kReach) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> nearest(std::span<const PageChar> chars, Point p) {
  std::optional<std::size_t> best;
  float best_distance = 0;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    if (!usable(chars[i])) continue;
    const records::PageRect& b = *chars[i].box;
    const float dx = p.x < b.x0 ? b.x0 - p.x : (p.x > b.x1 ? p.x - b.x1 : 0);
    const float dy = p.y < b.y0 ? b.y0 - p.y : (p.y > b.y1 ? p.y - b.y1 : 0);
    const float distance = dx + kLineWeight * dy;
    if (!best || distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return best;
}

// The run between the two words under the drag's ends; nothing when it did
// not start on a character.
std::optional<Run> dragged_run(std::span<const PageChar> chars, Point depart, Point arrivee) {
  const auto start = touched(chars, depart);
  if (!start) return std::nullopt;
  auto end = touched(chars, arrivee);
  if (!end) end = nearest(chars, arrivee);
  if (!end) return std::nullopt;
  std::size_t a = std::min(*start, *end);
  std::size_t b = std::max(*start, *end);
  while (a > 0 && word_like(chars[a - 1]) && word_like(chars[a])) --a;
  while (b + 1 < chars.size() && word_like(chars[b]) && word_like(chars[b + 1])) ++b;
  return Run{a, b + 1};
}

// Runs of characters whose middles lie in the page box [x0, x1] × [y0, y1];
// generated characters between two inside ones do not break a run.
std::vector<Run> framed_runs(std::span<const PageChar> chars, const records::PageRect& frame) {
  const auto inside = [&](const PageChar& c) {
    if (!c.box) return false;
    const float mx = (c.box->x0 + c.box->x1) / 2;
    const float my = (c.box->y0 + c.box->y1) / 2;
    return frame.x0 <= mx && mx <= frame.x1 && frame.y0 <= my && my <= frame.y1;
  };
  std::vector<Run> runs;
  std::size_t i = 0;
  while (i < chars.size()) {
    if (!inside(chars[i]) || blank(chars[i])) {
      ++i;
      continue;
    }
    std::size_t last = i;
    for (std::size_t j = i + 1; j < chars.size(); ++j) {
      if (inside(chars[j])) {
        last = j;
      } else if (!chars[j].generated) {
        break;
      }
    }
    runs.emplace_back(i, last + 1);
    i = last + 1;
  }
  return runs;
}

std::optional<records::Detection> run_selection(const GesturePage& page, std::uint16_t page_index, Run run) {
  std::string joined;
  for (std::size_t i = run.first; i < run.second; ++i) joined += page.chars[i].text;
  const std::string_view trimmed = text::trim(joined);
  if (trimmed.empty()) return std::nullopt;

  records::Detection d = hand_selection(
      detect::Category::manuel, std::string(trimmed),
      page.from_ocr ? std::string(kChosenByHand) + " (texte lu par OCR)" : std::string(kChosenByHand),
      text_selection_key(trimmed));
  for (const pdf::RangeRect& line :
       pdf::char_range_rects(page.chars, records::CharIndex{run.first}, records::CharIndex{run.second})) {
    records::PageRect box = line.rect;
    if (page.from_ocr) {
      // Recognised boxes hug the letters' ink; the widened box covers what
      // the scan shows of them, the right side most, where OCR cuts short.
      const float hb = box.y1 - box.y0;
      box = {box.x0 - 0.12f * hb, box.y0 - 0.1f * hb, box.x1 + 0.3f * hb, box.y1 + 0.1f * hb};
      d.boxes.push_back(box);
    }
    d.rects.push_back(records::view_rect(box, page.height));
  }
  d.char_start = records::CharIndex{run.first};
  d.char_end = records::CharIndex{run.second};
  d.page = page_index;
  d.ocr = page.from_ocr;
  return d;
}

records::Detection zone_selection(const GesturePage& page, const ZoneGesture& g) {
  records::Detection d = hand_selection(
      detect::Category::zone, "Zone de " + whole_number(g.w) + " × " + whole_number(g.h) + " pt",
      "Zone sans texte sélectionnée à la main (image, signature, scan…)",
      "ZONE:" + std::to_string(g.page) + ":" + whole_number(g.x) + ":" + whole_number(g.y));
  d.rects.push_back({g.x, g.y, g.w, g.h});
  d.area = records::PageRect{g.x, page.height - (g.y + g.h), g.x + g.w, page.height - g.y};
  d.page = g.page;
  return d;
}

}  // namespace

std::vector<records::Detection> gesture_selections(const GesturePage& page, const ZoneGesture& g) {
  const float H = page.height;
  std::vector<Run> runs;
  bool zone_allowed = false;
  std::optional<Run> dragged;
  if (g.depart && g.arrivee && !page.chars.empty()) {
    dragged = dragged_run(page.chars, {g.depart->x, H - g.depart->y}, {g.arrivee->x, H - g.arrivee->y});
  }
  if (dragged) {
    runs.push_back(*dragged);
  } else {
    zone_allowed = std::min(g.w, g.h) >= kMinZoneSide;
    float y = g.y;
    float h = g.h;
    if (h < kMinZoneSide) {
      y -= (kMinZoneSide - h) / 2;
      h = kMinZoneSide;
    }
    runs = framed_runs(page.chars, records::PageRect{g.x, H - (y + h), g.x + g.w, H - y});
  }

  std::vector<records::Detection> made;
  for (const Run& run : runs) {
    if (auto d = run_selection(page, g.page, run)) made.push_back(std::move(*d));
  }
  if (made.empty() && zone_allowed) made.push_back(zone_selection(page, g));
  return made;
}

}  // namespace vq::commands
