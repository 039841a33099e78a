// What the engine knows of one document after analysis: its pages, every
// finding shown to the user, notes, pages read by OCR, format, text blocks,
// spreadsheet sheets and classification.
//
// Plain values that own all their texts and lists; no behaviour beyond
// comparison. Safe to copy and move between threads; not synchronised.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vq/detect/category.h"
#include "vq/detect/classification.h"
#include "vq/records/boxed.h"
#include "vq/records/char_index.h"
#include "vq/records/page_rect.h"
#include "vq/records/shared_text.h"

namespace vq::records {

struct PageInfo {
  std::uint16_t index = 0;
  float width = 0;
  float height = 0;
  std::uint64_t char_count = 0;   // not counting characters the engine generates
  std::uint64_t image_count = 0;  // the page's own image objects
  bool ocr = false;

  bool operator==(const PageInfo&) const = default;
};

// The members are laid out largest first, so that the million records of a
// large spreadsheet carry no padding between them, and those few records
// carry are boxed; the JSON form keeps its own order (json.h).
struct Detection {
  std::string id;  // "p<page>-<n>", "b<block>…" or "m<n>"
  std::string text;
  SharedText reason;  // the same for every finding of a rule or a column
  std::string key;
  BoxedList<ViewRect> rects;  // highlights, as the interface draws them
  BoxedList<PageRect> boxes;  // areas to cover on pages read by OCR
  Boxed<std::string> cell;     // "<sheet index>!<column letters><row>"
  Boxed<std::string> general;  // generalised value replacing the cell
  // Characters, never bytes: into the page's list of characters for PDF and
  // image findings, Unicode scalar values of the block's text for Office,
  // text and CSV findings; 0 and 0 for a zone drawn by hand.
  CharIndex char_start;
  CharIndex char_end;
  Boxed<PageRect> area;  // a zone drawn by hand
  std::optional<std::uint32_t> block;
  std::uint16_t page = 0;
  detect::Category category = detect::Category::terme;
  bool enabled = true;
  bool ocr = false;

  // The French name of the category, as the interface shows it.
  [[nodiscard]] std::string_view category_label() const { return detect::category_label(category); }

  bool operator==(const Detection&) const = default;
};

struct Block {
  std::uint32_t index = 0;
  std::string label;  // kind of zone; empty for the lines of a text document
  std::string text;

  bool operator==(const Block&) const = default;
};

// One non-blank cell of a sheet's grid view.
struct Cell {
  std::uint32_t row = 0;  // from 1
  std::uint32_t col = 0;  // from 1
  std::string text;
  std::optional<std::uint32_t> block;
  std::optional<CharIndex> start;  // CSV only: where the field stands in the line
  std::optional<CharIndex> end;

  bool operator==(const Cell&) const = default;
};

struct Sheet {
  std::string name;
  bool hidden = false;
  std::uint32_t rows = 0;
  std::uint32_t cols = 0;
  std::vector<Cell> cells;
  bool truncated = false;
  std::uint32_t total_rows = 0;

  bool operator==(const Sheet&) const = default;
};

struct Analysis {
  std::vector<PageInfo> pages;  // PDF and image documents only
  std::vector<Detection> detections;
  std::vector<std::string> warnings;
  std::vector<std::uint16_t> ocr_pages;
  std::string format;  // "pdf", "image", "docx", "xlsx", "pptx", "texte" or "csv"
  std::vector<Block> blocks;  // Office, text and CSV documents only
  detect::DocClassification classification;
  std::vector<Sheet> sheets;

  bool operator==(const Analysis&) const = default;
};

// Releases an analysis with every list and text it holds; taking it by value
// is the release, so callers that replace an analysis can say so.
inline void drop_analysis(Analysis analysis) { static_cast<void>(analysis); }

}  // namespace vq::records
