// The number of pages as PDFium and poppler each read it. Where they differ,
// one of them misreads the page tree, and what one engine shows the other
// never treats: the analysis warns, and no output is written.
//
// Any thread; poppler under its own lock (poppler_reading.h).
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>

namespace vq::pdf {

class PopplerDocument;

// The analysis's warning when poppler reads another number of pages than the
// `pdfium_pages` the analysis read; nothing when they agree or when there is
// no poppler reading.
[[nodiscard]] std::optional<std::string> page_count_warning(std::size_t pdfium_pages, const PopplerDocument* second);

// The export's refusal, "Export refusé : …", when poppler, opening `pdf`,
// counts other than PDFium's `pdfium_pages`. Passes when poppler cannot be
// loaded or cannot open the file: the export verification reports that.
[[nodiscard]] std::expected<void, std::string> refuse_disagreeing_page_counts(std::span<const std::byte> pdf,
                                                                             int pdfium_pages);

}  // namespace vq::pdf
