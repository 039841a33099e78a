// Pseudonyms and what goes with them: the numbering state shared by the
// documents of one export or one batch, and the turning of a document's
// selected findings into the items a writer treats, the correspondence
// entries of the pseudonyms and the pages to re-read by OCR. Every output
// format goes through number_selection before its own writer. How a
// pseudonym is written and which prefix a key numbers under are
// vq/detect/pseudonym.h's.
//
// A PseudonymMemory is a plain value owned by its caller and lent mutably to
// one call at a time; copy it to keep a snapshot to return to. The functions
// are otherwise pure and may run on any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "vq/detect/category.h"
#include "vq/records/analysis.h"
#include "vq/records/output.h"
#include "vq/table/table.h"

namespace vq::pipeline {

// The findings an export treats: the analysis's, then those the user added
// by hand, in that order, viewed where the document keeps them rather than
// joined into a copy.
struct TreatedFindings {
  TreatedFindings(std::span<const records::Detection> found_ = {}, std::span<const records::Detection> added_ = {})
      : found(found_), added(added_) {}
  TreatedFindings(const std::vector<records::Detection>& found_) : found(found_) {}

  // Calls `take` on every finding, in order.
  template <class Take>
  void for_each(Take&& take) const {
    for (const records::Detection& detection : found) take(detection);
    for (const records::Detection& detection : added) take(detection);
  }

  std::span<const records::Detection> found;
  std::span<const records::Detection> added;
};

// The same key keeps its pseudonym and each prefix counts on from its last
// number across every call that shares the memory.
struct PseudonymMemory {
  std::unordered_map<std::string, std::string> pseudonyms;  // finding key -> pseudonym
  std::unordered_map<std::string, std::uint64_t> counters;  // prefix -> last number given

  bool operator==(const PseudonymMemory&) const = default;
};

// A document's selected findings ready for its writer.
struct NumberedSelection {
  // The findings whose id is selected, in the document's order; they view
  // the findings given to number_selection.
  std::vector<const records::Detection*> selected;
  // One per selected finding, in the same order; the pseudonym is set only
  // when pseudonymising a finding without a generalised value.
  std::vector<records::ReplacementItem> replacements;
  // Distinct pages of the selected findings read by OCR, ascending.
  std::vector<std::uint16_t> ocr_pages;
  // Distinct pages of the selected findings other than zones drawn by hand,
  // ascending: the pictures there are read again by OCR on the output.
  std::vector<std::uint16_t> finding_pages;
};

// Numbers the pseudonyms of the selected findings into `memory` and builds
// what the writer needs. Findings with a generalised value take no
// pseudonym. The numbering is made in both modes; only the replacements
// differ.
// Requires: the findings outlive the result.
[[nodiscard]] NumberedSelection number_selection(const TreatedFindings& findings,
                                                 const std::unordered_set<std::string>& selected, records::ExportMode mode,
                                                 PseudonymMemory& memory);

// The correspondence table's entries of a numbered selection: one per
// pseudonym, in order of first meeting, each with the finding texts it
// stands for (blanks collapsed), each once; findings with a generalised value
// have none. Read from the memory that numbered them, so that an export makes
// them once its writer is done rather than holding them beside it.
// Requires: `selected` was numbered into `memory` (number_selection), whose
// pseudonyms were neither removed nor changed since.
[[nodiscard]] std::vector<table::Correspondence> correspondence_entries(
    std::span<const records::Detection* const> selected, const PseudonymMemory& memory);

}  // namespace vq::pipeline
