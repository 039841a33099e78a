// The analysis of a Word, Excel or PowerPoint package, a text file or a CSV
// file: its blocks, every finding with its position in characters of its
// block, the findings that sensitive spreadsheet columns and sheet names
// give, the notes on what is not analysed, the sheet views and the settled
// document type and profile.
//
// Reads its inputs and builds a new result; keeps nothing between calls and
// takes no lock, so it may run on any number of threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "vq/detect/options.h"
#include "vq/office/office_document.h"
#include "vq/records/analysis.h"

namespace vq::office {

// `kind` is the pipeline's file kind (0 Word, 1 Excel, 2 PowerPoint, 3 text,
// 4 CSV or TSV; any other value reads as text); `terms` are the user's terms
// and settings. Fails only when a package cannot be read, with the reader's
// message unchanged; text and CSV files always give an analysis.
[[nodiscard]] std::expected<records::Analysis, std::string> analyse_office_document(
    std::span<const std::byte> bytes, std::uint8_t kind, const detect::TermList& terms);

// A document as open_office_document reads it, and its analysis.
struct ReadAnalysis {
  OfficeDocument document;
  records::Analysis analysis;
};

// The same analysis, handing back the document read, for a caller that
// writes from that reading afterwards. What the reading learns of a
// workbook's sensitive columns serves the analysis, which does not search
// for them again.
[[nodiscard]] std::expected<ReadAnalysis, std::string> read_and_analyse_office_document(
    std::span<const std::byte> bytes, std::uint8_t kind, const detect::TermList& terms);

// The same analysis, of `document` as open_office_document read it with
// `kind`, for a caller that has read it already.
[[nodiscard]] records::Analysis analyse_read_office_document(const OfficeDocument& document, std::uint8_t kind,
                                                             const detect::TermList& terms);

}  // namespace vq::office
