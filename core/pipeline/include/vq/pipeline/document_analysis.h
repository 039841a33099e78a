// The one entry for analysing a loaded document, whatever its format: a PDF
// or an image wrapped in a PDF goes to the PDF analysis, and an image's
// analysis then speaks of an image rather than of pages; a Word, Excel,
// PowerPoint, text or CSV document goes to the Office analysis, and a
// workbook converted from .xls or .ods gets a note on what the conversion
// kept.
//
// Runs on the caller's thread with the engine; callers serialise whole
// document operations on the engine themselves. The loaded document is only
// read.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "vq/detect/options.h"
#include "vq/pdf/engine.h"
#include "vq/pipeline/document_loading.h"
#include "vq/records/analysis.h"

namespace vq::pipeline {

// The first note of a converted workbook's analysis.
inline constexpr std::string_view kConvertedWorkbookNote =
    "Ce classeur (.xls ou .ods) a été converti en Excel .xlsx : les valeurs, les dates et les onglets sont gardés ; "
    "la mise en forme, les formules et les graphiques ne le sont pas. Le nouveau fichier sera un .xlsx.";

// `terms` are the user's terms and settings. Errors of the analysis are
// returned unchanged.
std::expected<records::Analysis, std::string> analyse_document(pdf::PdfEngine& engine, const LoadedDocument& document,
                                                               const detect::TermList& terms);

}  // namespace vq::pipeline
