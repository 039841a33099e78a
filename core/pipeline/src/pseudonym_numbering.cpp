#include "vq/pipeline/pseudonym_numbering.h"

#include <algorithm>
#include <cstddef>

#include "vq/detect/pseudonym.h"
#include "vq/text/unicode.h"

namespace vq::pipeline {
namespace {

// Gives every distinct key of the selection that the memory does not know
// yet its pseudonym, in the memory, which then holds them all.
void number_keys(std::span<const records::Detection* const> selected, PseudonymMemory& memory) {
  for (const records::Detection* detection : selected) {
    if (detection->general || memory.pseudonyms.contains(detection->key)) continue;
    const std::string_view prefix = detect::pseudonym_prefix(detection->key, detection->category);
    std::uint64_t& counter = memory.counters[std::string(prefix)];
    ++counter;
    memory.pseudonyms.emplace(detection->key, detect::format_pseudonym(prefix, counter));
  }
}

records::ReplacementItem replacement_for(const records::Detection& detection, const PseudonymMemory& memory,
                                         records::ExportMode mode) {
  records::ReplacementItem item;
  item.boxes = detection.boxes;
  if (mode == records::ExportMode::pseudonymise && !detection.general) {
    item.pseudonym = memory.pseudonyms.at(detection.key);
  }
  item.cell = detection.cell;
  item.general = detection.general;
  item.block = detection.block;
  // Character positions of OCR text index nothing a writer can find again in
  // the page; such findings are covered by their boxes alone.
  item.start = detection.ocr ? records::CharIndex{} : detection.char_start;
  item.end = detection.ocr ? records::CharIndex{} : detection.char_end;
  item.area = detection.area;
  item.page = detection.page;
  return item;
}

}  // namespace

NumberedSelection number_selection(const TreatedFindings& findings, const std::unordered_set<std::string>& selected,
                                   records::ExportMode mode, PseudonymMemory& memory) {
  NumberedSelection result;
  findings.for_each([&](const records::Detection& detection) {
    if (selected.contains(detection.id)) result.selected.push_back(&detection);
  });

  number_keys(result.selected, memory);

  result.replacements.reserve(result.selected.size());
  for (const records::Detection* detection : result.selected) {
    result.replacements.push_back(replacement_for(*detection, memory, mode));
    if (detection->ocr) result.ocr_pages.push_back(detection->page);
    if (!detection->area) result.finding_pages.push_back(detection->page);
  }
  std::sort(result.finding_pages.begin(), result.finding_pages.end());
  result.finding_pages.erase(std::unique(result.finding_pages.begin(), result.finding_pages.end()),
                             result.finding_pages.end());
  std::sort(result.ocr_pages.begin(), result.ocr_pages.end());
  result.ocr_pages.erase(std::unique(result.ocr_pages.begin(), result.ocr_pages.end()), result.ocr_pages.end());
  return result;
}

std::vector<table::Correspondence> correspondence_entries(std::span<const records::Detection* const> selected,
                                                          const PseudonymMemory& memory) {
  std::vector<table::Correspondence> entries;
  std::unordered_map<std::string_view, std::size_t> entry_of;  // views the memory's pseudonyms
  for (const records::Detection* detection : selected) {
    if (detection->general) continue;
    const std::string& pseudonym = memory.pseudonyms.at(detection->key);
    std::string value = text::single_spaced(detection->text);
    auto [found, added] = entry_of.try_emplace(pseudonym, entries.size());
    if (added) {
      entries.push_back({pseudonym, std::string(detection->category_label()), {std::move(value)}});
      continue;
    }
    // A pseudonym stands for a handful of spellings of one value: a scan of
    // them is cheaper than an index.
    std::vector<std::string>& values = entries[found->second].values;
    if (std::find(values.begin(), values.end(), value) == values.end()) values.push_back(std::move(value));
  }
  return entries;
}

}  // namespace vq::pipeline
