// Fixtures of the tests that run a document along the whole road: a small
// text PDF, its analysis with every finding that starts ticked selected, and
// poppler's pdftotext as an independent reader of the result.
#pragma once

#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

#include "test_support.h"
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

// What poppler reads in the PDF, text layer only.
std::string pdftotext(const Bytes& pdf);
std::string pdftotext(const std::filesystem::path& pdf);

}  // namespace vq::pipeline::test
