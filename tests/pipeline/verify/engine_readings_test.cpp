// Values some reader finds in the output although PDFium's text layer never
// showed them, along the whole road with Tesseract: each output is either
// refused by the verification or read by none of poppler (default and raw
// layouts), mutool, a search of the file's bytes, streams and names, and OCR
// of a render.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "road_fixtures.h"

namespace vq::pipeline {
namespace {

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
    test::expect_refused_or_gone(pdf::test::pdf_with_lines_pdfium_cannot_read("Convocation", c.lines),
                           {"Vatrin", "Marline"}, "Vatrin", {"Convocation"}, c.why);
}

}  // namespace
}  // namespace vq::pipeline
