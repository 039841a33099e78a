// The one entry for analysing a loaded document, whatever its format: a PDF
// or an image wrapped in a PDF goes to the PDF analysis, and an image's
// analysis then speaks of an image rather than of pages.
//
// Runs on the caller's thread with the engine; callers serialise whole
// document operations on the engine themselves. The loaded document is only
// read.
#pragma once

#include <expected>
#include <string>

#include "vq/detect/options.h"
#include "vq/pdf/engine.h"
#include "vq/pipeline/document_loading.h"
#include "vq/records/analysis.h"

namespace vq::pipeline {

// `terms` are the user's terms and settings. Errors of the analysis are
// returned unchanged. Word, Excel, PowerPoint, text and CSV documents are
// refused with a message until their analysis is available.
std::expected<records::Analysis, std::string> analyse_document(pdf::PdfEngine& engine, const LoadedDocument& document,
                                                               const detect::TermList& terms);

}  // namespace vq::pipeline
