// The one entry for analysing a loaded document, whatever its format: the
// service of the document's family analyses it (a PDF; an image wrapped in a
// PDF, whose analysis speaks of an image rather than of pages; a Word, Excel,
// PowerPoint, text or CSV document, a workbook converted from .xls or .ods
// noting first what the conversion kept).
//
// Runs on the caller's thread under the caller's engine session. The loaded
// document is only read.
#pragma once

#include <expected>
#include <string>

#include "vq/detect/options.h"
#include "vq/pdf/engine.h"
#include "vq/pipeline/document_loading.h"
#include "vq/records/analysis.h"

namespace vq::pipeline {

// `terms` are the user's terms and settings. Errors of the analysis are
// returned unchanged.
[[nodiscard]] std::expected<records::Analysis, std::string> analyse_document(pdf::EngineSession& session,
                                                                             const LoadedDocument& document,
                                                                             const detect::TermList& terms);

}  // namespace vq::pipeline
