// Fixtures of the tests that run a document along the whole road: a small
// text PDF, its analysis with every finding that starts ticked selected, and
// poppler's pdftotext as an independent reader of the result.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "test_support.h"
#include "vq/detect/options.h"
#include "vq/pipeline/document_loading.h"
#include "vq/records/analysis.h"

namespace vq::pipeline::test {

using Bytes = std::vector<std::byte>;

// One A4 page per entry, each line of it in 12-point Helvetica.
Bytes text_pdf(const std::vector<std::vector<std::string>>& pages);

LoadedDocument pdf_document(Bytes bytes);

// The analysis of the document with no terms; fails the test on an error.
records::Analysis analyse(const LoadedDocument& document);

// The ids of the findings that start ticked.
std::unordered_set<std::string> ticked_ids(const records::Analysis& analysis);

// Exports the PDF in both modes with `terms` given and every finding that
// starts ticked selected: each output must be refused by the verification
// for `value`, or read by none of seen_readers' every_reading with the
// `controls` still read. At least one value must have been checked.
void expect_refused_or_gone(const Bytes& pdf, const detect::TermList& terms, std::string_view value,
                            const std::vector<std::string>& controls, std::string_view why);

// What poppler reads in the PDF, text layer only.
std::string pdftotext(const Bytes& pdf);
std::string pdftotext(const std::filesystem::path& pdf);

}  // namespace vq::pipeline::test
