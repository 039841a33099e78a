// The detections of the PDF analysis, apart from the engine: what was read of
// each page goes in, the document's detection runs over the page texts, and
// its findings become detections with their ids, character ranges and
// rectangles. page_detections takes the findings as they are, so that the
// numbering, the ranges and the rectangles can be checked against findings
// chosen by hand.
//
// Pure functions of their arguments; any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vq/detect/classification.h"
#include "vq/detect/finding.h"
#include "vq/detect/options.h"
#include "text_layer/compact_page.h"
#include "analysis/picture_words.h"
#include "vq/records/analysis.h"

namespace vq::pdf {

// One page as the analysis read it: its characters, kept compact from the
// moment the page is read until its detections are made. On a page with a
// text layer, the words OCR read in its pictures that the layer lacks follow
// the layer's characters, from `picture_from` on; `picture_words` are all the
// words read there, those the layer holds as well included.
//
// On a page read by OCR because poppler reads words PDFium's layer lacks,
// poppler's reading follows OCR's characters from `second_from` on, without
// boxes: a finding there is placed where OCR reads its value (`ocr_words`,
// every word OCR read on the page), and kept without a place when OCR reads
// it nowhere, so that the output is still checked for it.
struct PageReading {
  records::PageInfo info;
  CompactPage chars;
  std::optional<std::size_t> picture_from;
  std::vector<PictureWord> picture_words;
  std::optional<std::size_t> second_from;
  std::vector<PictureWord> ocr_words;
};

// Whether `finding`, over the text of `page`, covers at least one character
// box, or lies in a second reading: the analysis shows only those.
[[nodiscard]] bool covers_a_box(const PageReading& page, const detect::Finding& finding);

// One detection per finding that covers at least one character box, page by
// page. A finding in words read from a picture is covered by its widened
// boxes, as on a scan; every finding also covers each place where its value
// is read in the page's pictures; `findings` holds one list per page, in the order of `pages`. A
// finding dropped for want of a box keeps its number, so the ids of the
// others do not depend on it.
// Requires: findings.size() == pages.size(); offsets into each page's text.
[[nodiscard]] std::vector<records::Detection> page_detections(std::span<const PageReading> pages,
                                                              std::vector<std::vector<detect::Finding>> findings);

struct DetectedPages {
  std::vector<records::Detection> detections;
  detect::DocClassification classification;
};

// The document detection over the page texts, with the person keys unified
// over the findings that cover a box, then page_detections.
[[nodiscard]] DetectedPages detect_pages(std::span<const PageReading> pages, const detect::TermList& terms);

// detect_pages, each page's characters and picture words let go as soon as
// its detections are made (its info stays): the characters of a long
// document and its detections are then never all held at once.
[[nodiscard]] DetectedPages detect_pages_letting_go(std::span<PageReading> pages, const detect::TermList& terms);

// A rectangle of a page read by OCR grown around the recognised word, whose
// estimated box is tight: 12 % of its height to the left, 30 % to the right,
// 10 % above and below.
[[nodiscard]] records::PageRect widen_ocr_box(const records::PageRect& box);

}  // namespace vq::pdf
