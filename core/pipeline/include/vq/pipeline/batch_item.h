// One file of a batch treated from start to end without the user: loaded,
// analysed, every finding that starts ticked masked or pseudonymised, and the
// output written into the destination folder only when the verification
// found no treated value left. The file's batch record is filled on the way.
//
// Runs on the caller's thread under the caller's engine session, which a
// batch holds for its whole run; callers lend the memory and the item to one
// call at a time.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "vq/detect/options.h"
#include "vq/pdf/engine.h"
#include "vq/pipeline/batch.h"
#include "vq/pipeline/env.h"
#include "vq/pipeline/pseudonym_numbering.h"
#include "vq/table/table.h"

namespace vq::pipeline {

// Fills the item's detections, warnings and treated count once the file is
// analysed, and on a successful write its output, status (ok, or a_relire
// for an image or a document read by OCR) and message; a verification that
// still finds values sets the status refuse and writes nothing. The output
// takes a new name in `folder` (output_path), created exclusively, so no
// file is ever overwritten. Returns the correspondence entries of the
// pseudonyms used (none when masking), or the French message of the step
// that failed; after an error `memory` is as it was before the call.
[[nodiscard]] std::expected<std::vector<table::Correspondence>, std::string> process_document_to_folder(
    pdf::EngineSession& session, const std::filesystem::path& path, const std::filesystem::path& folder,
    bool pseudonymise, const detect::TermList& terms, PseudonymMemory& memory, Item& item, Env& env);

}  // namespace vq::pipeline
