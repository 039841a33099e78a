#include "pdf_analysis_passes.h"

#include <algorithm>
#include <fmt/core.h>
#include <optional>
#include <unordered_set>

#include "vq/detect/category.h"
#include "vq/detect/detect.h"
#include "vq/detect/propagation.h"
#include "vq/pdf/rects.h"
#include "vq/records/person_keys.h"

namespace vq::pdf {
namespace {

// The categories whose values are spread from one page to the others.
bool is_known_value(detect::Category category) {
  using detect::Category;
  return category == Category::personne || category == Category::lieu || category == Category::societe ||
         category == Category::identifiant;
}

// How many characters start below the byte offset: the character index of
// that offset. offsets holds one entry per character and the text's length.
std::size_t char_index(const PageText& text, std::size_t byte_offset) {
  const auto characters_end = text.offsets.end() - 1;
  return static_cast<std::size_t>(std::lower_bound(text.offsets.begin(), characters_end, byte_offset) -
                                  text.offsets.begin());
}

std::vector<detect::Finding> known_values(std::span<const PageReading> pages, const DetectionSteps& steps) {
  // No terms at all: the user's own terms and settings must not decide which
  // values are spread over the document.
  const detect::TermList no_terms;
  std::vector<detect::Finding> known;
  // Every page is searched for every known value, so a value found on many
  // pages would make the passes grow with the square of the document. A
  // repeat that differs only by where it was found spreads exactly as its
  // first occurrence does (offsets into another text are not read): it is
  // kept once.
  std::unordered_set<std::string> seen;
  for (const PageReading& page : pages) {
    for (detect::Finding& finding : steps.detect(page.text.text, no_terms)) {
      if (!is_known_value(finding.category)) continue;
      std::string identity = fmt::format("{}\x1f{}\x1f{}\x1f{}\x1f{}", static_cast<int>(finding.category),
                                         finding.checked, finding.value, finding.key, finding.reason);
      if (seen.insert(std::move(identity)).second) known.push_back(std::move(finding));
    }
  }
  return known;
}

std::optional<records::Detection> page_detection(const PageReading& page, std::size_t page_position,
                                                 std::size_t number, detect::Finding finding) {
  const records::CharIndex char_start{char_index(page.text, finding.start)};
  const records::CharIndex char_end{char_index(page.text, finding.end)};
  const std::vector<RangeRect> ranges = char_range_rects(page.chars, char_start, char_end);
  if (ranges.empty()) return std::nullopt;

  records::Detection detection;
  detection.id = fmt::format("p{}-{}", page_position + 1, number);
  detection.page = page.info.index;
  detection.char_start = char_start;
  detection.char_end = char_end;
  detection.category_label = std::string(detect::category_label(finding.category));
  detection.category = finding.category;
  detection.text = std::move(finding.value);
  detection.reason = std::move(finding.reason);
  detection.key = std::move(finding.key);
  detection.enabled = finding.checked;
  detection.ocr = page.info.ocr;
  const float page_height = page.info.height;
  for (const RangeRect& range : ranges) {
    records::PageRect box = range.rect;
    if (page.info.ocr) {
      box = widen_ocr_box(box);
      detection.boxes.push_back(box);
    }
    detection.rects.push_back(records::view_rect(box, page_height));
  }
  return detection;
}

}  // namespace

const DetectionSteps& engine_detection_steps() {
  static const DetectionSteps steps{
      [](std::string_view text, const detect::TermList& terms) { return detect::detect(text, terms); },
      [](std::string_view text, const detect::TermList& terms) { return detect::detect_block(text, terms); },
      [](std::string_view text, std::vector<detect::Finding>& findings, std::span<const detect::Finding> known) {
        detect::propagate_findings(text, findings, known);
      },
  };
  return steps;
}

records::PageRect widen_ocr_box(const records::PageRect& box) {
  const float h = box.y1 - box.y0;
  return {box.x0 - 0.12f * h, box.y0 - 0.1f * h, box.x1 + 0.3f * h, box.y1 + 0.1f * h};
}

std::vector<records::Detection> detect_pages(std::span<const PageReading> pages, const detect::TermList& terms,
                                             const DetectionSteps& steps) {
  const std::vector<detect::Finding> known = known_values(pages, steps);
  std::vector<records::Detection> detections;
  for (std::size_t position = 0; position < pages.size(); ++position) {
    const PageReading& page = pages[position];
    std::vector<detect::Finding> findings = steps.detect_block(page.text.text, terms);
    steps.propagate(page.text.text, findings, known);
    // A finding without any character box is dropped but keeps its number,
    // so the ids of the others do not depend on it.
    std::size_t number = 0;
    for (detect::Finding& finding : findings) {
      ++number;
      if (auto detection = page_detection(page, position, number, std::move(finding))) {
        detections.push_back(std::move(*detection));
      }
    }
  }
  records::group_page_items(detections);
  return detections;
}

}  // namespace vq::pdf
