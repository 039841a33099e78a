// The masked or pseudonymised copy of one analysed document: the selected
// findings numbered, handed to the writer of the document's format, the
// result read back and verified, and for an image source the written page
// drawn back into the source's image format. Nothing is written to disk: the
// caller looks at the verification and writes the bytes itself.
//
// Runs on the caller's thread under the caller's engine session; callers
// lend the memory to one call at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "vq/detect/options.h"
#include "vq/pdf/engine.h"
#include "vq/pipeline/document_loading.h"
#include "vq/pipeline/pseudonym_numbering.h"
#include "vq/records/analysis.h"
#include "vq/records/output.h"
#include "vq/table/table.h"

namespace vq::pipeline {

struct BuildOutput {
  std::vector<std::byte> bytes;  // the output file
  records::ExportReport report;  // the writer's, unchanged
  records::Verification verification;
  std::vector<std::string> checked_values;     // the values that were searched for
  std::vector<table::Correspondence> entries;  // in order of first meeting
  std::vector<std::uint16_t> ocr_pages;        // pages of selected findings read by OCR
};

// The ids of the findings that start ticked: the selection of a document
// whose findings nobody reviews (a batch, the command-line tool).
std::unordered_set<std::string> enabled_ids(std::span<const records::Detection> detections);

// Treats the findings whose id is in `selected` (none when it is empty) in
// `mode`, numbering pseudonyms into `memory`; the ids are let go once
// numbered, before the output is written. `terms` are
// the terms and settings the document was analysed with: a Word, Excel or
// PowerPoint output also treats those terms wherever the package stores
// them, unless a finding left unselected or generalised holds them. A verification that still finds values is no error: its `ok` is
// false and the caller decides. Errors: those of the writer and of reading
// the output back, unchanged; "Page introuvable : …", "Rendu : …",
// "Encodage PNG : …" and "Encodage JPEG : …" for an image output. After an
// error `memory` keeps what was numbered.
[[nodiscard]] std::expected<BuildOutput, std::string> build_output(pdf::EngineSession& session, const LoadedDocument& document,
                                                     const TreatedFindings& findings,
                                                     const detect::TermList& terms,
                                                     std::unordered_set<std::string> selected,
                                                     records::ExportMode mode, PseudonymMemory& memory);

struct AnalysedOutput {
  records::Analysis analysis;
  BuildOutput output;
};

// A document whose findings nobody reviews (the command-line export): its
// analysis with `terms`, then build_output of the findings that start
// ticked, in one operation, so that the document's family may read the
// source once for both. Errors: the analysis's, then build_output's.
[[nodiscard]] std::expected<AnalysedOutput, std::string> analyse_and_build_output(
    pdf::EngineSession& session, const LoadedDocument& document, const detect::TermList& terms,
    records::ExportMode mode, PseudonymMemory& memory);

}  // namespace vq::pipeline
