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
#include "vq/records/output.h"
#include "vq/table/table.h"

namespace vq::pipeline {

// One file of a batch and what to do with it.
struct BatchFile {
  std::filesystem::path source;  // exactly as the user gave it
  std::filesystem::path folder;  // where the output goes
  records::ExportMode mode = records::ExportMode::mask;
  const detect::TermList& terms;  // the user's terms and settings, already trimmed
};

// What treating the file gave: its batch record, and the correspondence
// entries of the pseudonyms its output uses (none when masking or when
// nothing was written).
struct TreatedFile {
  Item item;
  std::vector<table::Correspondence> entries;
};

// The item starts as new_item makes it; its detections, warnings and treated
// count are filled once the file is analysed, and on a successful write its
// output, status (ok, or a_relire for an image or a document read by OCR)
// and message. Otherwise its message is the French message of the step that
// failed, its status erreur, or refuse when the verification still found
// values, and nothing is written. The output takes a new name in the folder
// (output_path), created exclusively, so no file is ever overwritten. After
// a failure `memory` is as it was before the call. What the engine
// recognised by OCR for the file is forgotten once it is done.
[[nodiscard]] TreatedFile process_document_to_folder(pdf::EngineSession& session, const BatchFile& file,
                                                     PseudonymMemory& memory, Env& env);

}  // namespace vq::pipeline
