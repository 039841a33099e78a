// A page whose text layer does not say what the page shows, along the whole
// road with Tesseract: a name set in a font with no Unicode map reads as
// control characters. Once no finding was made there, and the export passed
// with the name still on the page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "road_fixtures.h"

namespace vq::pipeline {
namespace {

// "Madame Camille " in Helvetica, then "Durand" in a Type 3 font whose
// glyphs, named g1 to g6 and without a Unicode map, each draw one
// Helvetica letter: PDFium reads them as U+0001 to U+0006.
pdf::test::Bytes name_in_an_unmapped_font() {
  const std::string letters = "Durand";
  const std::vector<int> widths = {722, 556, 333, 556, 556, 556};
  std::string differences = "[1";
  std::string procs;
  std::string width_list = "[";
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 5 0 R /T3 6 0 R >> >>"
      " /Contents 4 0 R >>",
      "",  // the content, below
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "",  // the Type 3 font, below
  };
  for (std::size_t i = 0; i < letters.size(); ++i) {
    const std::string name = "g" + std::to_string(i + 1);
    differences += " /" + name;
    width_list += " " + std::to_string(widths[i]);
    const std::string proc = std::to_string(widths[i]) + " 0 d0 BT /F1 1000 Tf (" + letters[i] + ") Tj ET";
    procs += " /" + name + " " + std::to_string(objects.size() + 1) + " 0 R";
    objects.push_back("<< /Length " + std::to_string(proc.size()) + " >>\nstream\n" + proc + "\nendstream");
  }
  objects[5] = "<< /Type /Font /Subtype /Type3 /FontBBox [0 -250 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0]"
               " /FirstChar 1 /LastChar 6 /Widths " + width_list + "] /Encoding << /Differences " + differences +
               "] >> /CharProcs <<" + procs + " >> /Resources << /Font << /F1 5 0 R >> >> >>";
  const std::string content =
      "BT /F1 14 Tf 72 700 Td (Madame Camille ) Tj /T3 14 Tf <010203040506> Tj ET\n"
      "BT /F1 14 Tf 72 600 Td (Fait pour servir et valoir ce que de droit.) Tj ET\n";
  objects[3] = "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
  return pdf::test::pdf_from_objects(objects);
}

TEST(UnreadableLayer, ANameInAFontWithoutAUnicodeMapIsNeverWrittenReadable) {
  test::expect_refused_or_gone(name_in_an_unmapped_font(), {"Durand"}, "Durand", {"Fait pour servir"},
                               "a name in a Type 3 font without a Unicode map");
}

}  // namespace
}  // namespace vq::pipeline
