/*
 * Turns the analysis records into JSON text by driving a JsonWriter, which holds both the output
 * and the comma state between calls. A record's function writes one value at the writer's current
 * place, and larger records call the functions of their parts. The to_json overloads run these
 * same functions on a fresh writer and take its finished text. A long list of detections is
 * written as separate pieces on several threads and copied in order, giving the same text as one
 * thread would.
 */
#include "vq/records/json.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "vq/detect/parallel.h"

namespace vq::records {
namespace {

// The view borrows the boxed text without copying it, so it must be used before the record changes
// or dies.
std::optional<std::string_view> viewed(const Boxed<std::string>& text) {
  if (!text) return std::nullopt;
  return std::string_view(*text);
}

void optional_number(const std::optional<std::uint32_t>& v, JsonWriter& out) {
  if (v) {
    // number() has overloads for a 64-bit integer and for a float; a narrower integer converts
    // equally well to both and would be ambiguous, hence the explicit widening here and below.
    out.number(std::uint64_t{*v});
  } else {
    out.null();
  }
}

// [left, bottom, right, top].
void box(const PageRect& b, JsonWriter& out) {
  out.begin_array();
  out.number(b.x0);
  out.number(b.y0);
  out.number(b.x1);
  out.number(b.y1);
  out.end_array();
}

void page(const PageInfo& p, JsonWriter& out) {
  out.begin_object();
  out.key("index");
  out.number(std::uint64_t{p.index});
  out.key("width");
  out.number(p.width);
  out.key("height");
  out.number(p.height);
  out.key("char_count");
  out.number(p.char_count);
  out.key("image_count");
  out.number(p.image_count);
  out.key("ocr");
  out.boolean(p.ocr);
  out.end_object();
}

void block(const Block& b, JsonWriter& out) {
  out.begin_object();
  out.key("index");
  out.number(std::uint64_t{b.index});
  out.key("label");
  out.string(b.label);
  out.key("text");
  out.string(b.text);
  out.end_object();
}

void texts(const std::vector<std::string>& list, JsonWriter& out) {
  out.begin_array();
  for (const std::string& t : list) out.string(t);
  out.end_array();
}

template <typename T, typename F>
void list(const std::vector<T>& items, JsonWriter& out, F write) {
  out.begin_array();
  for (const T& item : items) write(item, out);
  out.end_array();
}

// Writes one record through `write` into a writer of its own, so the result is a complete JSON
// text with no comma before it.
template <typename T, typename F>
std::string one(const T& record, F write) {
  JsonWriter out;
  write(record, out);
  return out.take();
}

// Room for a detection's keys, punctuation and numbers, and for a
// rectangle or a box; generous, as room reserved and never written costs
// nothing.
constexpr std::size_t kDetectionFrame = 320;
constexpr std::size_t kRectFrame = 96;

std::size_t detection_size_hint(const Detection& d) {
  // Escapes are not counted: a text full of them can outgrow the hint, which costs a reallocation
  // but never changes the output. A detection with one rectangle and one box counts 320 + 2 * 96 =
  // 512 bytes besides its texts.
  std::size_t size = kDetectionFrame + d.id.size() + d.text.size() + d.category_label().size() + d.reason.size() +
                     d.key.size() + (d.rects.size() + d.boxes.size()) * kRectFrame;
  if (d.cell) size += d.cell->size();
  if (d.general) size += d.general->size();
  return size;
}

// About the size of the analysis' JSON text, so that the text of a large
// analysis is written into one buffer rather than moved at each doubling.
std::size_t analysis_size_hint(const Analysis& a, std::span<const Detection> added) {
  std::size_t size = 1024 + a.pages.size() * 128 + a.format.size();
  for (const Detection& d : a.detections) size += detection_size_hint(d);
  for (const Detection& d : added) size += detection_size_hint(d);
  for (const std::string& w : a.warnings) size += w.size() + 8;
  size += a.ocr_pages.size() * 8;
  // An eighth of the text is added as slack for escapes: a block text of 800 bytes counts as 900,
  // plus its label and 48 for the frame.
  for (const Block& b : a.blocks) size += 48 + b.label.size() + b.text.size() + b.text.size() / 8;
  for (const Sheet& s : a.sheets) {
    size += 128 + s.name.size();
    for (const Cell& c : s.cells) size += 80 + c.text.size();
  }
  return size;
}

}  // namespace

// Each literal after the first carries its own leading comma, because the writer adds none before
// verbatim text. A key added or moved here must keep that pattern, and the value after it must
// follow directly.
void serialize_detection(const Detection& d, JsonWriter& out) {
  // The keys spelt out with their punctuation: the same text as key() after
  // each value, without reading each key again for escapes.
  out.begin_object();
  out.verbatim("\"id\":", false);
  out.string(d.id);
  out.verbatim(",\"page\":", false);
  out.number(std::uint64_t{d.page});
  out.verbatim(",\"char_start\":", false);
  out.number(std::uint64_t{d.char_start.value});
  out.verbatim(",\"char_end\":", false);
  out.number(std::uint64_t{d.char_end.value});
  out.verbatim(",\"text\":", false);
  out.string(d.text);
  out.verbatim(",\"category\":", false);
  out.string(detect::category_key(d.category));
  out.verbatim(",\"category_label\":", false);
  out.string(d.category_label());
  out.verbatim(",\"reason\":", false);
  out.string(d.reason);
  out.verbatim(",\"key\":", false);
  out.string(d.key);
  out.verbatim(",\"rects\":", false);
  // Inside the array the ordinary calls take over again: begin_array and begin_object reset the
  // comma state, so key() puts commas where they belong.
  out.begin_array();
  for (const ViewRect& r : d.rects) {
    out.begin_object();
    out.key("x");
    out.number(r.x);
    out.key("y");
    out.number(r.y);
    out.key("w");
    out.number(r.w);
    out.key("h");
    out.number(r.h);
    out.end_object();
  }
  out.end_array();
  // The boolean and the next key are one literal, so the value of "area" must come next, as null
  // when there is none.
  out.verbatim(d.enabled ? ",\"enabled\":true,\"area\":" : ",\"enabled\":false,\"area\":", false);
  if (d.area) {
    box(*d.area, out);
  } else {
    out.null();
  }
  out.verbatim(",\"boxes\":", false);
  write_boxes(d.boxes, out);
  out.verbatim(d.ocr ? ",\"ocr\":true,\"block\":" : ",\"ocr\":false,\"block\":", false);
  optional_number(d.block, out);
  out.verbatim(",\"cell\":", false);
  out.string_or_null(viewed(d.cell));
  out.verbatim(",\"general\":", false);
  out.string_or_null(viewed(d.general));
  out.end_object();
}

// Absent texts are written as null, so every key is present whatever the classification holds.
void serialize_classification(const detect::DocClassification& c, JsonWriter& out) {
  out.begin_object();
  out.key("type_id");
  out.string_or_null(c.type_id);
  out.key("type_label");
  out.string_or_null(c.type_label);
  out.key("sous_type");
  out.string_or_null(c.sous_type);
  out.key("sous_type_label");
  out.string_or_null(c.sous_type_label);
  out.key("resume");
  out.string_or_null(c.resume);
  out.key("profil");
  out.string_or_null(c.profil);
  out.key("profil_label");
  out.string_or_null(c.profil_label);
  out.key("auto_type");
  out.boolean(c.auto_type);
  out.key("auto_profil");
  out.boolean(c.auto_profil);
  out.end_object();
}

void write_boxes(std::span<const PageRect> boxes, JsonWriter& out) {
  out.begin_array();
  for (const PageRect& b : boxes) box(b, out);
  out.end_array();
}

// Unlike a detection, where a missing value is null, a cell drops the key itself: one with only
// its position and text gives {"row":2,"col":0,"text":"x"}. A reader has to test for the key.
void serialize_cells(std::span<const Cell> cells, JsonWriter& out) {
  out.begin_array();
  for (const Cell& c : cells) {
    out.begin_object();
    out.key("row");
    out.number(std::uint64_t{c.row});
    out.key("col");
    out.number(std::uint64_t{c.col});
    out.key("text");
    out.string(c.text);
    // A cell leaves out what it does not have.
    if (c.block) {
      out.key("block");
      out.number(std::uint64_t{*c.block});
    }
    if (c.start) {
      out.key("start");
      out.number(std::uint64_t{c.start->value});
    }
    if (c.end) {
      out.key("end");
      out.number(std::uint64_t{c.end->value});
    }
    out.end_object();
  }
  out.end_array();
}

void serialize_sheet(const Sheet& s, JsonWriter& out) {
  out.begin_object();
  out.key("name");
  out.string(s.name);
  out.key("hidden");
  out.boolean(s.hidden);
  out.key("rows");
  out.number(std::uint64_t{s.rows});
  out.key("cols");
  out.number(std::uint64_t{s.cols});
  out.key("cells");
  serialize_cells(s.cells, out);
  out.key("truncated");
  out.boolean(s.truncated);
  out.key("total_rows");
  out.number(std::uint64_t{s.total_rows});
  out.end_object();
}

// Writes the key as well as the array, so it must be called inside an open object and without a
// key() before it.
void serialize_sheets(std::span<const Sheet> sheets, JsonWriter& out) {
  out.key("sheets");
  out.begin_array();
  for (const Sheet& s : sheets) serialize_sheet(s, out);
  out.end_array();
}

namespace {

// Detections written apart, then copied into the answer in their order.
constexpr std::size_t kDetectionsPerPiece = 2048;
// Pieces written at once: what is written and not yet copied stays small.
constexpr std::size_t kPiecesPerRound = 16;
// Below this many detections, threads cost more than they save.
constexpr std::size_t kDetectionsPerThread = 16384;

// The detections written as array elements into a text of their own,
// reserved once.
std::string written_piece(std::span<const Detection> detections) {
  // The first pass only adds up the hints, so that the second writes into a buffer already large
  // enough in the usual case.
  std::size_t size = 0;
  for (const Detection& d : detections) size += detection_size_hint(d);
  JsonWriter piece;
  piece.reserve_more(size);
  for (const Detection& d : detections) serialize_detection(d, piece);
  return piece.take();
}

// The detections as array elements, in order. A long list is written in
// rounds of pieces on a few threads; one of them meanwhile copies the
// round before into the answer, so that no thread waits for the copy.
void write_detections(std::span<const Detection> detections, JsonWriter& out) {
  // The count is chosen for this list alone; with one thread the elements go straight into `out`,
  // without pieces.
  const std::size_t threads = detect::thread_count_for(detections.size(), kDetectionsPerThread);
  if (threads == 1) {
    for (const Detection& d : detections) serialize_detection(d, out);
    return;
  }
  const std::size_t round = kDetectionsPerPiece * kPiecesPerRound;
  std::vector<std::string> copied;   // the round before, still to copy
  std::vector<std::string> written;  // this round
  // The loop runs one round past the last detections, to copy what that last round wrote. With
  // 40000 detections and rounds of 32768, the first round writes 16 pieces, the second writes 4
  // while copying those 16, and the third writes nothing and copies the 4.
  for (std::size_t first = 0; first < detections.size() || !copied.empty(); first += round) {
    // In the final, copying round `first` is past the end, where subspan would be undefined; an
    // empty span stands in.
    const std::span<const Detection> this_round =
        first < detections.size() ? detections.subspan(first, std::min(round, detections.size() - first))
                                  : std::span<const Detection>();
    // Rounds up, so a partial piece gets its slot: 7232 detections need 4, the last holding 1088.
    // No piece is ever empty, which matters because raw() would still put a comma before an empty
    // one. The slots are sized before the threads start and not resized while they run.
    written.assign((this_round.size() + kDetectionsPerPiece - 1) / kDetectionsPerPiece, {});
    // Item 0 is the copy, handed out first; item p + 1 writes piece p. Only
    // the copy touches `out`.
    detect::parallel_for(written.size() + 1, 1, threads, [&](std::size_t begin, std::size_t end) {
      for (std::size_t item = begin; item < end; ++item) {
        if (item == 0) {
          for (std::string& piece : copied) {
            // A piece has no comma at its start; raw() adds the one that separates it from what
            // precedes it in the array.
            out.raw(piece);
            // Swapping with a temporary releases the piece's buffer at once, where clear() would
            // keep its capacity.
            std::string().swap(piece);
          }
          continue;
        }
        const std::size_t at = (item - 1) * kDetectionsPerPiece;
        // Each item fills only its own slot, so the threads need no lock and the order of the
        // pieces does not depend on which finishes first.
        written[item - 1] =
            written_piece(this_round.subspan(at, std::min(kDetectionsPerPiece, this_round.size() - at)));
      }
    });
    // Must stay after parallel_for, when no thread uses either list: this round's pieces become
    // the ones the next round copies.
    copied.swap(written);
  }
}

}  // namespace

void serialize_analysis(const Analysis& a, JsonWriter& out) { serialize_analysis(a, {}, out); }

// `added` follows the analysis' own detections in the same "detections" array, as if they were one
// list. The comma state carries over from the first call to the second, so either list may be
// empty.
void serialize_analysis(const Analysis& a, std::span<const Detection> added, JsonWriter& out) {
  out.reserve_more(analysis_size_hint(a, added));
  out.begin_object();
  out.key("pages");
  list(a.pages, out, page);
  out.key("detections");
  out.begin_array();
  write_detections(a.detections, out);
  write_detections(added, out);
  out.end_array();
  out.key("warnings");
  texts(a.warnings, out);
  out.key("ocr_pages");
  out.begin_array();
  for (const std::uint16_t p : a.ocr_pages) out.number(std::uint64_t{p});
  out.end_array();
  out.key("format");
  out.string(a.format);
  out.key("blocks");
  list(a.blocks, out, block);
  out.key("classification");
  serialize_classification(a.classification, out);
  // No key() here: serialize_sheets writes "sheets" itself.
  serialize_sheets(a.sheets, out);
  out.end_object();
}

void serialize_report(const ExportReport& r, JsonWriter& out) {
  out.begin_object();
  out.key("zones");
  out.number(std::uint64_t{r.zones});
  out.key("text_objects_rewritten");
  out.number(std::uint64_t{r.text_objects_rewritten});
  out.key("images_modified");
  out.number(std::uint64_t{r.images_modified});
  out.key("annotations_removed");
  out.number(std::uint64_t{r.annotations_removed});
  out.key("warnings");
  texts(r.warnings, out);
  out.end_object();
}

void serialize_verification(const Verification& v, JsonWriter& out) {
  out.begin_object();
  out.key("ok");
  out.boolean(v.ok);
  out.key("checked_values");
  out.number(std::uint64_t{v.checked_values});
  out.key("problems");
  texts(v.problems, out);
  out.end_object();
}

std::string to_json(const Analysis& a) {
  // serialize_analysis is overloaded, so its bare name cannot be deduced as a template argument;
  // the lambda picks the overload without added detections.
  return one(a, [](const Analysis& analysis, JsonWriter& out) { serialize_analysis(analysis, out); });
}
std::string to_json(const Detection& d) { return one(d, serialize_detection); }
std::string to_json(const detect::DocClassification& c) { return one(c, serialize_classification); }
std::string to_json(const Sheet& s) { return one(s, serialize_sheet); }
std::string to_json(const ExportReport& r) { return one(r, serialize_report); }
std::string to_json(const Verification& v) { return one(v, serialize_verification); }

}  // namespace vq::records
