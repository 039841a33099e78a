// The detection passes of the PDF analysis, apart from the engine: what was
// read of each page goes in, the document's detections come out. The
// detection operations are passed in, so that the numbering, the character
// ranges and the rectangles can be checked against findings chosen by hand.
//
// Pure functions of their arguments; any thread.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vq/detect/finding.h"
#include "vq/detect/options.h"
#include "vq/pdf/page_char.h"
#include "vq/records/analysis.h"

namespace vq::pdf {

// One page as the analysis read it.
struct PageReading {
  records::PageInfo info;
  std::vector<PageChar> chars;
  PageText text;  // page_text_with_offsets of chars
};

struct DetectionSteps {
  // Every rule over one text (pass 1).
  std::function<std::vector<detect::Finding>(std::string_view, const detect::TermList&)> detect;
  // One page's findings, spread and without overlaps (pass 2).
  std::function<std::vector<detect::Finding>(std::string_view, const detect::TermList&)> detect_block;
  // Adds to `findings` the occurrences in `text` of the known values.
  std::function<void(std::string_view text, std::vector<detect::Finding>& findings,
                     std::span<const detect::Finding> known)>
      propagate;
};

// The detection engine's own operations.
const DetectionSteps& engine_detection_steps();

// Pass 1 over every page with no terms at all, keeping the persons, places,
// companies and identifiers; pass 2 page by page with `terms`, spreading the
// values of pass 1; then one detection per finding that covers at least one
// character box, and person keys unified over the document.
std::vector<records::Detection> detect_pages(std::span<const PageReading> pages, const detect::TermList& terms,
                                             const DetectionSteps& steps);

// A rectangle of a page read by OCR grown around the recognised word, whose
// estimated box is tight: 12 % of its height to the left, 30 % to the right,
// 10 % above and below.
records::PageRect widen_ocr_box(const records::PageRect& box);

}  // namespace vq::pdf
