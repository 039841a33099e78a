#include "vq/records/json.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

namespace vq::records {
namespace {

using Json = nlohmann::ordered_json;

// A float goes out in its own shortest form ("0.1", not the digits of the
// double it widens to); a non-finite one as null.
Json number(float f) {
  if (!std::isfinite(f)) return nullptr;
  char buf[32];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
  if (ec != std::errc()) return static_cast<double>(f);
  // from_chars, unlike strtod, reads '.' whatever the process locale says.
  double shortest = 0;
  std::from_chars(buf, end, shortest);
  return shortest;
}

template <typename T>
Json optional_value(const std::optional<T>& v) {
  if (!v) return nullptr;
  return Json(*v);
}

// [left, bottom, right, top].
Json box(const PageRect& b) {
  Json a = Json::array();
  for (const float f : {b.x0, b.y0, b.x1, b.y1}) a.push_back(number(f));
  return a;
}

Json page_json(const PageInfo& p) {
  Json j;
  j["index"] = p.index;
  j["width"] = number(p.width);
  j["height"] = number(p.height);
  j["char_count"] = p.char_count;
  j["image_count"] = p.image_count;
  j["ocr"] = p.ocr;
  return j;
}

Json detection_json(const Detection& d) {
  Json rects = Json::array();
  for (const ViewRect& r : d.rects) {
    Json jr;
    jr["x"] = number(r.x);
    jr["y"] = number(r.y);
    jr["w"] = number(r.w);
    jr["h"] = number(r.h);
    rects.push_back(std::move(jr));
  }
  Json boxes = Json::array();
  for (const PageRect& b : d.boxes) boxes.push_back(box(b));

  Json j;
  j["id"] = d.id;
  j["page"] = d.page;
  j["char_start"] = d.char_start.value;
  j["char_end"] = d.char_end.value;
  j["text"] = d.text;
  j["category"] = detect::category_key(d.category);
  j["category_label"] = d.category_label;
  j["reason"] = d.reason;
  j["key"] = d.key;
  j["rects"] = std::move(rects);
  j["enabled"] = d.enabled;
  j["area"] = d.area ? box(*d.area) : Json(nullptr);
  j["boxes"] = std::move(boxes);
  j["ocr"] = d.ocr;
  j["block"] = optional_value(d.block);
  j["cell"] = optional_value(d.cell);
  j["general"] = optional_value(d.general);
  return j;
}

Json block_json(const Block& b) {
  Json j;
  j["index"] = b.index;
  j["label"] = b.label;
  j["text"] = b.text;
  return j;
}

Json classification_json(const detect::DocClassification& c) {
  Json j;
  j["type_id"] = optional_value(c.type_id);
  j["type_label"] = optional_value(c.type_label);
  j["sous_type"] = optional_value(c.sous_type);
  j["sous_type_label"] = optional_value(c.sous_type_label);
  j["resume"] = optional_value(c.resume);
  j["profil"] = optional_value(c.profil);
  j["profil_label"] = optional_value(c.profil_label);
  j["auto_type"] = c.auto_type;
  j["auto_profil"] = c.auto_profil;
  return j;
}

Json sheet_json(const Sheet& s) {
  Json cells = Json::array();
  for (const Cell& c : s.cells) {
    Json jc;
    jc["row"] = c.row;
    jc["col"] = c.col;
    jc["text"] = c.text;
    // A cell leaves out what it does not have.
    if (c.block) jc["block"] = *c.block;
    if (c.start) jc["start"] = c.start->value;
    if (c.end) jc["end"] = c.end->value;
    cells.push_back(std::move(jc));
  }
  Json j;
  j["name"] = s.name;
  j["hidden"] = s.hidden;
  j["rows"] = s.rows;
  j["cols"] = s.cols;
  j["cells"] = std::move(cells);
  j["truncated"] = s.truncated;
  j["total_rows"] = s.total_rows;
  return j;
}

template <typename T, typename F>
Json list(const std::vector<T>& items, F to) {
  Json a = Json::array();
  for (const T& item : items) a.push_back(to(item));
  return a;
}

// The texts are valid UTF-8 by construction; a stray byte must not throw
// out of a serialiser, so it is replaced rather than refused.
std::string dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace

std::string to_json(const Analysis& a) {
  Json j;
  j["pages"] = list(a.pages, page_json);
  j["detections"] = list(a.detections, detection_json);
  j["warnings"] = a.warnings;
  j["ocr_pages"] = a.ocr_pages;
  j["format"] = a.format;
  j["blocks"] = list(a.blocks, block_json);
  j["classification"] = classification_json(a.classification);
  j["sheets"] = list(a.sheets, sheet_json);
  return dump(j);
}

std::string to_json(const Detection& d) { return dump(detection_json(d)); }
std::string to_json(const detect::DocClassification& c) { return dump(classification_json(c)); }
std::string to_json(const Sheet& s) { return dump(sheet_json(s)); }

std::string to_json(const ExportReport& r) {
  Json j;
  j["zones"] = r.zones;
  j["text_objects_rewritten"] = r.text_objects_rewritten;
  j["images_modified"] = r.images_modified;
  j["annotations_removed"] = r.annotations_removed;
  j["warnings"] = r.warnings;
  return dump(j);
}

std::string to_json(const Verification& v) {
  Json j;
  j["ok"] = v.ok;
  j["checked_values"] = v.checked_values;
  j["problems"] = v.problems;
  return dump(j);
}

}  // namespace vq::records
