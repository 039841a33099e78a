// Analysis of a PDF, or of an image wrapped in a one-page PDF: every page read
// (text layer, or OCR for scanned pages), the document type and profile
// settled over the whole text, and personal data detected page by page, with
// the names, places, companies and identifiers found anywhere in the
// document marked on every page where they occur.
//
// Runs on the caller's thread under the caller's engine session; OCR results
// come from or go to the engine's cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vq/detect/options.h"
#include "vq/pdf/engine.h"
#include "vq/records/analysis.h"

namespace vq::pdf {

// Whom the notes speak of: the pages of a PDF, or the image that a one-page
// PDF carries (always read by OCR, so the OCR note says nothing there).
enum class AnalysisWording : std::uint8_t { pages, image };

// A note on how the pages were read, with the pages it names (from 1,
// ascending), kept apart from its sentence so that the wording is chosen
// once and nobody reads the sentence back. partly_unreadable: poppler reads
// clearly more words than PDFium on the page, which was then read by OCR of
// poppler's drawing of it.
enum class PageNoteKind : std::uint8_t { read_by_ocr, no_readable_text, partly_unreadable };

struct PageNote {
  PageNoteKind kind = PageNoteKind::read_by_ocr;
  std::vector<std::uint32_t> pages;
  bool operator==(const PageNote&) const = default;
};

// The note's sentence in the given wording; nothing when that wording has
// none for it. Pure.
[[nodiscard]] std::optional<std::string> page_note_text(const PageNote& note, AnalysisWording wording);

// `terms` are the user's terms and settings; the warnings are the page notes
// in `wording`. Errors are those of opening the document and of reading a
// page (text layer or OCR), unchanged; nothing partial is returned.
[[nodiscard]] std::expected<records::Analysis, std::string> analyse_pdf(EngineSession& session,
                                                                        std::span<const std::byte> pdf,
                                                                        const detect::TermList& terms,
                                                                        AnalysisWording wording = AnalysisWording::pages);

}  // namespace vq::pdf
