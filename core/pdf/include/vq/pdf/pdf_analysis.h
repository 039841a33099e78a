// Analysis of a PDF, or of an image wrapped in a one-page PDF: every page read
// (text layer, or OCR for scanned pages), the document type and profile
// settled over the whole text, and personal data detected page by page, with
// the names, places, companies and identifiers found anywhere in the
// document marked on every page where they occur.
//
// Runs on the caller's thread with the engine; every engine call takes the
// engine call lock, and OCR results come from or go to the engine's cache.
// Callers serialise whole document operations themselves.
#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <string>

#include "vq/detect/options.h"
#include "vq/pdf/engine.h"
#include "vq/records/analysis.h"

namespace vq::pdf {

// `terms` are the user's terms and settings. Errors are those of opening the
// document and of reading a page (text layer or OCR), unchanged; nothing
// partial is returned.
std::expected<records::Analysis, std::string> analyse_pdf(PdfEngine& engine, std::span<const std::byte> pdf,
                                                          const detect::TermList& terms);

}  // namespace vq::pdf
