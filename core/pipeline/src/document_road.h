// The road of a document with the services it is given: the steps behind
// load_document, analyse_document, build_output, restore_document and
// process_document_to_folder, which give them the engine's services
// (engine_services.h); all of them are defined in document_road.cpp. Everything a format decides is asked of the format
// table or of the document's service, never decided here.
//
// Runs on the caller's thread; the services are used by one call at a time.
#pragma once

#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "document_service.h"
#include "vq/detect/options.h"
#include "vq/pipeline/batch.h"
#include "vq/pipeline/batch_item.h"
#include "vq/pipeline/document_loading.h"
#include "vq/pipeline/document_restoring.h"
#include "vq/pipeline/env.h"
#include "vq/pipeline/output_building.h"
#include "vq/pipeline/pseudonym_numbering.h"
#include "vq/records/analysis.h"
#include "vq/records/output.h"
#include "vq/table/table.h"

namespace vq::pipeline {

[[nodiscard]] std::expected<LoadedDocument, std::string> load_with(DocumentServices& services,
                                                                   const std::filesystem::path& path,
                                                                   Env& env);

[[nodiscard]] std::expected<records::Analysis, std::string> analyse_with(DocumentServices& services,
                                                                         const LoadedDocument& document,
                                                                         const detect::TermList& terms);

[[nodiscard]] std::expected<BuildOutput, std::string> build_output_with(DocumentServices& services,
                                                                        const LoadedDocument& document,
                                                                        const TreatedFindings& findings,
                                                                        const detect::TermList& terms,
                                                                        std::unordered_set<std::string> selected,
                                                                        records::ExportMode mode, PseudonymMemory& memory);

[[nodiscard]] std::expected<records::RestoredDocument, std::string> restore_with(DocumentServices& services,
                                                          const std::filesystem::path& path,
                                                          std::span<const table::Correspondence> entries, Env& env);

[[nodiscard]] TreatedFile process_with(DocumentServices& services, const BatchFile& file, PseudonymMemory& memory,
                                       Env& env);

// The verification of what an output still shows: each value (as
// checked_values gives them) found in a text gives one problem, worded by
// the text's place.
[[nodiscard]] records::Verification verify_shown_texts(std::span<const std::string> values,
                                                       std::span<const ShownText> shown);

// Upper-case pseudonym to the longest of its entry's values; a later entry
// for the same pseudonym replaces an earlier one.
[[nodiscard]] std::unordered_map<std::string, std::string> value_map(std::span<const table::Correspondence> entries);

}  // namespace vq::pipeline
