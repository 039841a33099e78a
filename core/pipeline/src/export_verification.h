// The check made on every output before it may be written: the treated
// values, normalised, are searched as whole words in what the output still
// shows. For a PDF (and an image written as one) that is the text layer of
// every page as PDFium and as poppler read it, the raw bytes of the file with the inflated content of its
// streams, and, for pages that were read by OCR in the source, what OCR reads
// on the output page. Other formats hand in their own searched texts.
//
// The text functions are pure and may run on any thread. verify_pdf_output
// runs under the caller's engine session.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vq/pdf/engine.h"
#include "vq/records/analysis.h"
#include "vq/records/output.h"

namespace vq::pipeline {

// The comparison form of a text: folded (accents and case dropped, U+2019 as
// an apostrophe); a tab, space, '-', '.' or no-break space between two ASCII
// digits dropped ("1 23" -> "123", "7 - 89" -> "789"); any other run of
// white space one space. Ill-formed UTF-8 is read with U+FFFD in place of
// each ill-formed sequence.
[[nodiscard]] std::string normalize_for_match(std::string_view text);
// The same for a text already known to be valid UTF-8, written over `out`,
// whose memory is used again.
// Requires: valid UTF-8.
void normalize_valid_for_match_into(std::string_view valid, std::string& out);

// The normalised values that hold at least 3 letters or digits, in order.
[[nodiscard]] std::vector<std::string> keep_significant_values(std::span<const std::string> values);

// Whether the needle occurs, byte for byte, with no letter or digit just
// before or just after it. Requires: both valid UTF-8, the needle not empty.
[[nodiscard]] bool find_whole_word(std::string_view haystack, std::string_view needle);

// The normalised texts of the selected findings, in order, that must be gone
// from the output. Hand-drawn zones and hand-picked cells have no text of
// their own to search. A text that the user left unticked elsewhere in the
// document is searched all the same: an output must not pass while one of
// its treated values is still readable.
[[nodiscard]] std::vector<std::string> checked_values(std::span<const records::Detection* const> selected);

// What is searched: keep_significant_values, sorted by bytes, duplicates
// removed. Its size is a Verification's checked_values.
[[nodiscard]] std::vector<std::string> significant_values(std::span<const std::string> values);

// A normalised text with every pseudonym the output builder writes
// ("[telephone_6000]" once normalised) blanked: the number of the six
// thousandth pseudonym is not a treated 6000 still shown.
[[nodiscard]] std::string without_pseudonyms(std::string_view text);

// For formats that read their own output back: `searched` are normalised
// texts, in order (pseudonyms in them are not searched); each value found in one of them gives one problem
// "« {value} » est encore présent dans le document produit.".
[[nodiscard]] records::Verification verify_searched_texts(std::span<const std::string> values,
                                                          std::span<const std::string> searched);

// Reads the written PDF back and searches `values` (as checked_values gives
// them) in it. `ocr_pages` are the pages, from 0, whose treated findings were
// found by OCR; they are recognised again on the output, as are those of
// `finding_pages` (the pages of the other treated findings) whose pictures
// can hold words. Finding values is
// no error (ok is false); the errors are those of opening the PDF and of OCR
// unchanged, "Texte : …" for a page text layer that cannot be loaded and
// "Page : …" for an OCR page that cannot be loaded.
[[nodiscard]] std::expected<records::Verification, std::string> verify_pdf_output(pdf::EngineSession& session,
                                                                                  std::span<const std::byte> pdf,
                                                                                  std::span<const std::string> values,
                                                                                  std::span<const std::uint16_t> ocr_pages,
                                                                                  std::span<const std::uint16_t> finding_pages = {});

}  // namespace vq::pipeline
