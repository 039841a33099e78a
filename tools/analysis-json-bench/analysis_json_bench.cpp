// Time to write one document's analysis as JSON: the direct writer against
// the document-tree writer it replaced (kept here as the baseline).
//
// Usage: analysis-json-bench FILE.pdf [ROUNDS]   (make one with
// tools/vq-doc/bench/make_pdf.py 100 OUT.pdf)
#include <chrono>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "vq/pdf/engine.h"
#include "vq/pipeline/document_analysis.h"
#include "vq/pipeline/document_loading.h"
#include "vq/records/json.h"

namespace old_writer {
namespace {

using namespace vq::records;
namespace detect = vq::detect;
using Json = nlohmann::ordered_json;

// Goes through the shortest decimal text that reads back as the same float, then parses that text
// as a double. Widening 0.1f directly would print 0.10000000149011612; this way it prints 0.1.
// JSON has no infinity or NaN, so those become null.
Json number(float f) {
  if (!std::isfinite(f)) return nullptr;
  char buf[32];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
  // The plain widening keeps the value and only costs extra digits in the output.
  if (ec != std::errc()) return static_cast<double>(f);
  // from_chars, unlike strtod, reads '.' whatever the process locale says.
  double shortest = 0;
  // to_chars writes no terminating zero, so the end pointer is what bounds the text.
  std::from_chars(buf, end, shortest);
  return shortest;
}

// An empty optional gives null, so its key is still written, unlike the optional keys of a cell in
// sheet_json.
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
  // ordered_json prints keys in the order they were first assigned, so moving these lines changes
  // the output.
  Json j;
  j["index"] = p.index;
  j["width"] = number(p.width);
  j["height"] = number(p.height);
  j["char_count"] = p.char_count;
  j["image_count"] = p.image_count;
  j["ocr"] = p.ocr;
  return j;
}

// Rectangles come out in two shapes: rects as objects with x, y, w and h, but boxes and area as
// arrays of four numbers.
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
  j["category_label"] = d.category_label();
  j["reason"] = d.reason;
  j["key"] = d.key;
  // Moved because a copy would clone every node below it and add to the measured time.
  j["rects"] = std::move(rects);
  j["enabled"] = d.enabled;
  // Both branches need one type, hence the explicit Json around the null.
  j["area"] = d.area ? box(*d.area) : Json(nullptr);
  j["boxes"] = std::move(boxes);
  j["ocr"] = d.ocr;
  j["block"] = optional_value(d.block);
  j["cell"] = optional_value(d.cell.optional());
  j["general"] = optional_value(d.general.optional());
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
  // A default Json is null, so without this an empty vector would print as null instead of [].
  Json a = Json::array();
  for (const T& item : items) a.push_back(to(item));
  return a;
}

// The texts are valid UTF-8 by construction; a stray byte must not throw
// out of a serialiser, so it is replaced rather than refused.
std::string dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace

// The complete tree is in memory before dump writes the first character, and building it is part
// of what gets timed. The text comes out on one line, without indentation.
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

}  // namespace old_writer

// Keeps the fastest round, since interruptions by other work can only lengthen one. rounds must be
// at least 1: with none, the result stays at 1e300 and bytes is left untouched.
template <typename F>
double best_ms(int rounds, F write, std::size_t& bytes) {
  double best = 1e300;
  for (int i = 0; i < rounds; ++i) {
    const auto start = std::chrono::steady_clock::now();
    // The string lives until after the second clock reading, so releasing it is not timed; the
    // tree, local to the old writer, is freed inside the timed span.
    const std::string json = write();
    const auto end = std::chrono::steady_clock::now();
    bytes = json.size();
    best = std::min(best, std::chrono::duration<double, std::milli>(end - start).count());
  }
  return best;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: analysis-json-bench FILE.pdf [ROUNDS]\n", stderr);
    // A wrong command line exits with 2, a failure to load or analyse with 1.
    return 2;
  }
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 20;
  auto engine = vq::pdf::load_pdf_engine(VQ_DEFAULT_PDFIUM_DIR);
  if (!engine) {
    std::fprintf(stderr, "%s\n", engine.error().c_str());
    return 1;
  }
  // One session serves both loading and analysis. It is declared after the engine and so is
  // destroyed before it.
  auto session = engine->lock();
  auto loaded = vq::pipeline::load_document(session, argv[1], vq::pipeline::default_env());
  if (!loaded) {
    std::fprintf(stderr, "%s\n", loaded.error().c_str());
    return 1;
  }
  // Done once, outside the timing: both writers then get the same finished analysis, and only the
  // writing is compared.
  auto analysis = vq::pipeline::analyse_document(session, *loaded, {});
  if (!analysis) {
    std::fprintf(stderr, "%s\n", analysis.error().c_str());
    return 1;
  }
  std::size_t new_bytes = 0, old_bytes = 0;
  const double fresh = best_ms(rounds, [&] { return vq::records::to_json(*analysis); }, new_bytes);
  const double old = best_ms(rounds, [&] { return old_writer::to_json(*analysis); }, old_bytes);
  std::printf("%zu pages, %zu detections\n", analysis->pages.size(), analysis->detections.size());
  // Bytes per millisecond divided by 1000 are megabytes per second: 5,000,000 bytes in 20 ms give
  // 250 MB/s. The two byte counts let a reader see whether the writers produce the same length.
  std::printf("direct writer  %8.2f ms  %8.1f MB/s  %zu bytes\n", fresh, static_cast<double>(new_bytes) / fresh / 1e3,
              new_bytes);
  std::printf("tree writer    %8.2f ms  %8.1f MB/s  %zu bytes\n", old, static_cast<double>(old_bytes) / old / 1e3,
              old_bytes);
  return 0;
}
