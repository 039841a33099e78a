#include "analysis/pdf_analysis_passes.h"

#include <algorithm>
#include <iterator>
#include <fmt/core.h>
#include <optional>
#include <string_view>

#include "vq/detect/category.h"
#include "vq/detect/document_detection.h"
#include "vq/detect/parallel.h"
#include "vq/pdf/rects.h"
#include "vq/text/unicode.h"

namespace vq::pdf {
namespace {

// The character range of a finding and the rectangles of its characters.
struct FindingPlace {
  records::CharIndex char_start;
  records::CharIndex char_end;
  std::vector<RangeRect> ranges;
};

FindingPlace place_of(const PageReading& page, const detect::Finding& finding) {
  const records::CharIndex char_start{page.chars.char_index(finding.start)};
  const records::CharIndex char_end{page.chars.char_index(finding.end)};
  return {char_start, char_end, char_range_rects(page.chars, char_start, char_end)};
}

bool in_second_reading(const PageReading& page, const detect::Finding& finding) {
  return page.second_from && page.chars.char_index(finding.start) >= *page.second_from;
}

records::Detection detection_of(const PageReading& page, std::size_t page_position, std::size_t number,
                                detect::Finding finding, records::SharedTexts& reasons) {
  records::Detection detection;
  detection.id = fmt::format("p{}-{}", page_position + 1, number);
  detection.page = page.info.index;
  detection.char_start = records::CharIndex{page.chars.char_index(finding.start)};
  detection.char_end = records::CharIndex{page.chars.char_index(finding.end)};
  detection.category = finding.category;
  detection.text = std::move(finding.value);
  detection.reason = reasons.get(finding.reason);
  detection.key = std::move(finding.key);
  detection.enabled = finding.checked;
  return detection;
}

// A finding in poppler's reading: covered where OCR reads its value, as on a
// scan; without such a place it has no rectangle, and its value is still
// searched in the output.
records::Detection second_reading_detection(const PageReading& page, std::size_t page_position, std::size_t number,
                                            detect::Finding finding, records::SharedTexts& reasons) {
  records::Detection detection = detection_of(page, page_position, number, std::move(finding), reasons);
  detection.ocr = true;
  for (const records::PageRect& found : boxes_of_value(detection.text, page.ocr_words)) {
    const records::PageRect box = widen_ocr_box(found);
    detection.boxes.push_back(box);
    detection.rects.push_back(records::view_rect(box, page.info.height));
  }
  return detection;
}

std::optional<records::Detection> page_detection(const PageReading& page, std::size_t page_position,
                                                 std::size_t number, detect::Finding finding,
                                                 records::SharedTexts& reasons) {
  const auto [char_start, char_end, ranges] = place_of(page, finding);
  if (ranges.empty()) return std::nullopt;

  records::Detection detection;
  detection.id = fmt::format("p{}-{}", page_position + 1, number);
  detection.page = page.info.index;
  detection.char_start = char_start;
  detection.char_end = char_end;
  detection.category = finding.category;
  detection.text = std::move(finding.value);
  detection.reason = reasons.get(finding.reason);
  detection.key = std::move(finding.key);
  detection.enabled = finding.checked;
  const auto read_in_picture = [&](records::CharIndex first) {
    return page.info.ocr || (page.picture_from && first.value >= *page.picture_from);
  };
  detection.ocr = read_in_picture(char_start);
  const float page_height = page.info.height;
  for (const RangeRect& range : ranges) {
    records::PageRect box = range.rect;
    if (read_in_picture(range.first)) {
      box = widen_ocr_box(box);
      detection.boxes.push_back(box);
    }
    detection.rects.push_back(records::view_rect(box, page_height));
  }
  // The value as OCR reads it in the pictures: where a text layer over a
  // scan is laid a little aside from the pixels, and wherever else the
  // pictures show it.
  for (const records::PageRect& found : boxes_of_value(detection.text, page.picture_words)) {
    const records::PageRect box = widen_ocr_box(found);
    const bool known = std::ranges::any_of(detection.boxes, [&](const records::PageRect& b) {
      return b.x0 <= box.x0 && b.y0 <= box.y0 && b.x1 >= box.x1 && b.y1 >= box.y1;
    });
    if (!known) detection.boxes.push_back(box);
  }
  return detection;
}

}  // namespace

bool covers_a_box(const PageReading& page, const detect::Finding& finding) {
  return in_second_reading(page, finding) || !place_of(page, finding).ranges.empty();
}

records::PageRect widen_ocr_box(const records::PageRect& box) {
  const float h = box.y1 - box.y0;
  return {box.x0 - 0.12f * h, box.y0 - 0.1f * h, box.x1 + 0.3f * h, box.y1 + 0.1f * h};
}

namespace {

// The detections of one page, in the order of its findings, which are let
// go with it.
std::vector<records::Detection> detections_of_page(const PageReading& page, std::size_t position,
                                                   std::vector<detect::Finding> findings) {
  std::vector<records::Detection> detections;
  detections.reserve(findings.size());
  // A value the page's own reading already shows is not made again from
  // the second reading, nor twice there: each is covered wherever OCR
  // reads it.
  std::vector<std::string> made_keys;
  if (page.second_from)
    for (const detect::Finding& finding : findings)
      if (!in_second_reading(page, finding)) made_keys.push_back(text::match_key(finding.value));
  // A page's values are found by a handful of rules: their reasons are kept
  // once.
  records::SharedTexts reasons;
  std::size_t number = 0;
  for (detect::Finding& finding : findings) {
    ++number;
    if (in_second_reading(page, finding)) {
      std::string key = text::match_key(finding.value);
      if (std::ranges::find(made_keys, key) != made_keys.end()) continue;
      made_keys.push_back(std::move(key));
      detections.push_back(second_reading_detection(page, position, number, std::move(finding), reasons));
      continue;
    }
    if (auto detection = page_detection(page, position, number, std::move(finding), reasons)) {
      detections.push_back(std::move(*detection));
    }
  }
  return detections;
}

// The pages' lists end to end, in one reservation, each list let go once
// moved: grown by doubling, the list of a long document was held twice over
// while it moved.
std::vector<records::Detection> joined(std::vector<std::vector<records::Detection>> per_page) {
  std::size_t total = 0;
  for (const auto& page : per_page) total += page.size();
  std::vector<records::Detection> detections;
  detections.reserve(total);
  for (auto& page : per_page) {
    std::move(page.begin(), page.end(), std::back_inserter(detections));
    page = std::vector<records::Detection>();
  }
  return detections;
}

// A finding without a box becomes no detection: it must not lend its
// name's key to the others either.
detect::DocumentFindings find_in_pages(std::span<const PageReading> pages, const detect::TermList& terms) {
  std::vector<std::string_view> texts;
  texts.reserve(pages.size());
  for (const PageReading& page : pages) texts.emplace_back(page.chars.text());
  return detect::detect_document(texts, terms, [pages](std::size_t page, const detect::Finding& finding) {
    return covers_a_box(pages[page], finding);
  });
}

}  // namespace

std::vector<records::Detection> page_detections(std::span<const PageReading> pages,
                                                std::vector<std::vector<detect::Finding>> findings) {
  std::vector<std::vector<records::Detection>> per_page(pages.size());
  for (std::size_t position = 0; position < pages.size(); ++position)
    per_page[position] = detections_of_page(pages[position], position, std::move(findings[position]));
  return joined(std::move(per_page));
}

DetectedPages detect_pages(std::span<const PageReading> pages, const detect::TermList& terms) {
  detect::DocumentFindings found = find_in_pages(pages, terms);
  return {page_detections(pages, std::move(found.blocks)), std::move(found.classification)};
}

DetectedPages detect_pages_letting_go(std::span<PageReading> pages, const detect::TermList& terms) {
  detect::DocumentFindings found = find_in_pages(pages, terms);
  std::vector<std::vector<records::Detection>> per_page(pages.size());
  for (std::size_t position = 0; position < pages.size(); ++position) {
    PageReading& page = pages[position];
    per_page[position] = detections_of_page(page, position, std::move(found.blocks[position]));
    page.chars = CompactPage();
    page.picture_words = std::vector<PictureWord>();
    page.ocr_words = std::vector<PictureWord>();
  }
  // What the pages held lies in small pieces all over the heap, which the
  // allocator keeps: handed back to the system, it makes room for the
  // joined list instead of lying beside it.
  detect::hand_back_freed_memory();
  return {joined(std::move(per_page)), std::move(found.classification)};
}

}  // namespace vq::pdf
