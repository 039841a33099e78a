// Values some reader finds in the output although PDFium's text layer never
// showed them, along the whole road with Tesseract: each output is either
// refused by the verification or read by none of poppler (default and raw
// layouts), mutool, a search of the file's bytes, streams and names, and OCR
// of a render.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "road_fixtures.h"
#include "seen_readers.h"
#include "vq/pipeline/document_analysis.h"
#include "vq/pipeline/output_building.h"
#include "vq/text/unicode.h"

namespace vq::pipeline {
namespace {

using test::Bytes;

// Exports the document in both modes with `terms` given, every finding that
// starts ticked selected, and checks that no output is written with `value`
// readable while `controls` stay.
void expect_refused_or_gone(const Bytes& pdf, const detect::TermList& terms, std::string_view value,
                            const std::vector<std::string>& controls, std::string_view why) {
  const LoadedDocument document = test::pdf_document(pdf);
  auto analysis = analyse_document(pdf::test::session(), document, terms);
  ASSERT_TRUE(analysis) << analysis.error();
  for (const bool pseudonymise : {false, true}) {
    PseudonymMemory memory;
    auto output = build_output(pdf::test::session(), document, analysis->detections, test::ticked_ids(*analysis),
                               pseudonymise, memory);
    ASSERT_TRUE(output) << output.error();
    const std::string mode = pseudonymise ? "pseudonymiser" : "masquer";
    EXPECT_GT(output->verification.checked_values, 0u) << why << ", " << mode;
    if (!output->verification.ok) {
      const std::string key = text::fold_text(value);
      EXPECT_TRUE(std::ranges::any_of(output->verification.problems,
                                      [&](const std::string& p) { return p.find(key) != std::string::npos; }))
          << why << ", " << mode << ": refused for another reason: " << output->verification.problems[0];
      continue;
    }
    pdf::test::expect_read_by_none(output->bytes, value, controls, std::string(why) + ", " + mode);
  }
}

// A content stream PDFium refuses and poppler reads: the name is found in
// poppler's reading, whether poppler reads a few words more than PDFium or
// a whole page more. Once the few-words case gave no finding at all and the
// export passed with "0 values checked" and the name readable.
TEST(EngineReadings, ANameOnlyPopplerReadsIsNeverWrittenReadable) {
  struct Case {
    std::vector<std::string> lines;
    const char* why;
  };
  const Case cases[] = {
      {{"Marline Vatrin"}, "two words more than PDFium reads"},
      {{"Madame Marline Vatrin, domiciliee 12 rue des Lilas a Lyon,", "nee le 12/03/1980, est convoquee le 4 mai.",
        "Monsieur Jean Zorbec, son conseil, l'accompagnera."},
       "a whole page more"},
  };
  for (const Case& c : cases)
    expect_refused_or_gone(pdf::test::pdf_with_lines_pdfium_cannot_read("Convocation", c.lines),
                           {"Vatrin", "Marline"}, "Vatrin", {"Convocation"}, c.why);
}

}  // namespace
}  // namespace vq::pipeline
