/*
 * Builds small PDFs in memory, runs them through analysis and export, and checks what can still be
 * read from the result. Bytes from text_pdf or from a test are wrapped by pdf_document, analysed,
 * and exported with the ids that ticked_ids collects. Failures are reported through gtest inside
 * the helpers, so a caller gets no error to handle.
 */
#include "road_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "seen_readers.h"
#include "vq/pipeline/document_analysis.h"
#include "vq/pipeline/output_building.h"
#include "vq/text/unicode.h"
#include "vq/test/files.h"
#include "vq/test/programs.h"
#include "vq/test/temporary_folder.h"

namespace vq::pipeline::test {

Bytes text_pdf(const std::vector<std::vector<std::string>>& pages) {
  pdf::test::engine();
  pdf::test::PdfBuilder builder;
  for (const auto& lines : pages) {
    builder.page(595, 842);
    // Baselines start at 780 and drop by 20, so the third line sits at 740 and the fortieth at 0.
    // Nothing wraps or moves to a new page: keep the lines short and few.
    double y = 780;
    for (const auto& line : lines) {
      builder.text(line, 60, y, 12);
      y -= 20;
    }
  }
  return builder.save();
}

LoadedDocument pdf_document(Bytes bytes) {
  LoadedDocument document;
  document.bytes = std::move(bytes);
  document.out_ext = "pdf";
  document.source_format.value = SourceFormat::Pdf{};
  return document;
}

records::Analysis analyse(const LoadedDocument& document) {
  auto analysis = analyse_document(pdf::test::session(), document, {});
  EXPECT_TRUE(analysis.has_value()) << analysis.error();
  // After a failure the caller carries on with an empty analysis, since EXPECT_TRUE doesn't stop
  // the test.
  return analysis.value_or(records::Analysis{});
}

std::unordered_set<std::string> ticked_ids(const records::Analysis& analysis) {
  std::unordered_set<std::string> ids;
  for (const auto& detection : analysis.detections)
    if (detection.enabled) ids.insert(detection.id);
  return ids;
}

void expect_refused_or_gone(const Bytes& pdf, const detect::TermList& terms, std::string_view value,
                            const std::vector<std::string>& controls, std::string_view why) {
  const LoadedDocument document = pdf_document(pdf);
  auto analysis = analyse_document(pdf::test::session(), document, terms);
  // A failed ASSERT leaves only this function; the calling test goes on.
  ASSERT_TRUE(analysis) << analysis.error();
  for (const records::ExportMode export_mode : {records::ExportMode::mask, records::ExportMode::pseudonymise}) {
    // A fresh memory per mode keeps the pseudonyms of one export out of the other.
    PseudonymMemory memory;
    auto output = build_output(pdf::test::session(), document, analysis->detections, {}, ticked_ids(*analysis),
                               export_mode, memory);
    ASSERT_TRUE(output) << output.error();
    const std::string mode = (export_mode == records::ExportMode::pseudonymise) ? "pseudonymiser" : "masquer";
    // Without this check, an export that looked for nothing would pass as verified.
    EXPECT_GT(output->verification.checked_values, 0u) << why << ", " << mode;
    if (!output->verification.ok) {
      // The problems are searched for the folded form of the value, and one that contains it is
      // enough.
      const std::string key = text::fold_text(value);
      EXPECT_TRUE(std::ranges::any_of(output->verification.problems,
                                      [&](const std::string& p) { return p.find(key) != std::string::npos; }))
          << why << ", " << mode << ": refused for another reason: " << output->verification.problems[0];
      // A refused output is not read; only one that passed the verification must hide the value
      // and keep the controls.
      continue;
    }
    pdf::test::expect_read_by_none(output->bytes, value, controls, std::string(why) + ", " + mode);
  }
}

std::string pdftotext(const std::filesystem::path& pdf) {
  vq::test::TemporaryFolder folder;
  const auto out = folder.path() / "out.txt";
  const int status = vq::test::run_program({"pdftotext", "-q", pdf.string(), out.string()});
  EXPECT_EQ(status, 0) << "pdftotext " << pdf;
  return vq::test::read_file(out);
}

std::string pdftotext(const Bytes& pdf) {
  vq::test::TemporaryFolder folder;
  const auto file = folder.path() / "in.pdf";
  vq::test::write_file(file, pdf);
  // The folder stays in scope until the other overload has returned the text, so the input exists
  // while pdftotext runs.
  return pdftotext(file);
}

}  // namespace vq::pipeline::test
