// Reading a finished PDF back as text, for checking what it still shows: the
// whole text layer of every page, and the text that OCR reads on chosen
// pages of the document as it is now.
//
// Runs on the caller's thread under the caller's engine session; OCR goes
// through the engine's cache under the document's own key, so a source's
// earlier recognition is never reused for its output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vq/pdf/engine.h"

namespace vq::pdf {

// Every character of each page's text layer, generated separators included,
// in reading order, whatever the page's box or rotation. Pages are read from
// the first until one cannot be loaded. Errors: those of open_pdf unchanged,
// "Texte : {detail}" when a page's text layer cannot be loaded.
[[nodiscard]] std::expected<std::vector<std::string>, std::string> read_page_texts(EngineSession& session,
                                                                                   std::span<const std::byte> pdf);

// read_page_texts a page at a time, for a reading that need not hold every
// page's text at once: `visit` is handed each page's index (from 0), its
// text, and its text read with the words the layout breaks taken whole (an
// inferred space between two touching pieces of a word or between the
// letters of a letter-spaced word, a line-end or soft hyphen; empty for a
// page without such a break), as they are read, and may keep or let go of
// them. Gives which of `candidates` (page indexes from 0, ascending) hold a
// picture large enough to hold words, seen on the same loading of each page,
// ascending; the errors are those of read_page_texts.
using PageTextVisit = std::function<void(std::size_t page, std::string text, std::string joined)>;
[[nodiscard]] std::expected<std::vector<std::uint16_t>, std::string> visit_page_texts_and_pictures(
    EngineSession& session, std::span<const std::byte> pdf, std::span<const std::uint16_t> candidates,
    const PageTextVisit& visit);

// The text read whole across a line-end hyphen or a soft hyphen
// ("Vander-⏎meersch" reads "Vandermeersch"; "Jean-⏎Pierre" reads
// "Jean-Pierre"), for a reading that gives no positions; empty when the text
// holds no such break.
[[nodiscard]] std::string text_without_hyphen_breaks(std::string_view text);

// Each page's text as poppler reads it, an engine independent of PDFium: a
// content stream that PDFium cannot parse may still show its text there, and
// in every viewer built on poppler. Empty when poppler cannot open the
// document; the error "Lecture par poppler impossible : …" when poppler
// itself cannot be loaded. Thread-safe; no PDFium engine.
[[nodiscard]] std::expected<std::vector<std::string>, std::string> read_poppler_page_texts(std::span<const std::byte> pdf);

// read_poppler_page_texts a page at a time: `visit` is handed each page's
// index (from 0) and text as poppler reads it. Nothing is visited when
// poppler cannot open the document; the same error.
using PopplerPageVisit = std::function<void(std::size_t page, std::string text)>;
[[nodiscard]] std::expected<void, std::string> visit_poppler_page_texts(std::span<const std::byte> pdf,
                                                                        const PopplerPageVisit& visit);

// The OCR text of each page of `pages` (indexes from 0), in the order given.
// Errors: those of open_pdf and of OCR unchanged, "Page : {detail}" for a
// page that cannot be loaded.
[[nodiscard]] std::expected<std::vector<std::string>, std::string> read_ocr_page_texts(EngineSession& session,
                                                                                       std::span<const std::byte> pdf,
                                                                                       std::span<const std::uint16_t> pages);

}  // namespace vq::pdf
