// Turning a pseudonymised file back into a readable one with the
// correspondence table of its pseudonymisation: the restored bytes, how many
// pseudonyms were replaced and which ones the table did not know.
//
// Runs on the caller's thread under the caller's engine session. The caller
// writes the result itself.
#pragma once

#include <expected>
#include <filesystem>
#include <span>
#include <string>

#include "vq/pdf/engine.h"
#include "vq/pipeline/env.h"
#include "vq/records/output.h"
#include "vq/table/table.h"

namespace vq::pipeline {

// By the file's extension in any case: a PDF is restored here, Word, Excel,
// PowerPoint, text and CSV files by the Office restore; images cannot be
// restored (their pixels were
// overwritten) and any other extension gets the list of restorable formats.
// A file that cannot be read gives "Lecture impossible : …" whatever its
// extension. Each pseudonym is restored to the longest of its entry's values.
[[nodiscard]] std::expected<records::RestoredDocument, std::string> restore_document(
    pdf::EngineSession& session, const std::filesystem::path& path, std::span<const table::Correspondence> entries,
    Env& env);

}  // namespace vq::pipeline
