// Names the layout breaks, along the whole road: a surname drawn in two
// pieces with a change of spacing or font in the middle, cut by a line-end
// hyphen or a soft hyphen. Once detection took the first piece only, a term
// never matched, and the second piece stayed readable.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "road_fixtures.h"
#include "vq/pipeline/document_analysis.h"
#include "vq/pipeline/output_building.h"
#include "vq/text/unicode.h"

namespace vq::pipeline {
namespace {

// A page of Helvetica (F1) and Helvetica-Bold (F2) whose content is given.
pdf::test::Bytes page_drawing(const std::string& content) {
  return pdf::test::pdf_from_objects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 5 0 R /F2 6 0 R >> >>"
      " /Contents 4 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>",
  });
}

const std::string kControl = "BT /F1 12 Tf 72 600 Td (Fait pour servir et valoir ce que de droit.) Tj ET\n";

TEST(LayoutBreaks, ANameTheLayoutBreaksIsNeverWrittenReadable) {
  struct Case {
    std::string content;
    std::string piece;  // the name's second piece, which once stayed readable
    const char* why;
  };
  // "Madame Lucie Bel" is 99.37 points wide in 12-point Helvetica: a piece
  // placed at 173.4 leaves a gap of 2 points, which PDFium reads as a space.
  const Case cases[] = {
      {"BT /F1 12 Tf 72 700 Td (Madame Lucie Bel) Tj ET BT /F2 12 Tf 173.4 700 Td (trami, 12 rue des Lilas) Tj ET\n",
       "trami", "two text objects in two fonts, a little apart"},
      {"BT /F1 12 Tf 72 700 Td (Madame Lucie Bel) Tj ET BT /F1 12 Tf 173.4 700 Td 0.4 Tc 90 Tz (trami) Tj ET\n",
       "trami", "character spacing and scaling changed mid-word"},
      {"BT /F1 12 Tf 72 700 Td (Madame Lucie Vander-) Tj 0 -14 Td (meersch, 12 rue des Lilas) Tj ET\n",
       "meersch", "a line-end hyphen"},
      {"BT /F1 12 Tf 72 700 Td (Madame Lucie Bel\\255) Tj 0 -14 Td (trami, 12 rue des Lilas) Tj ET\n", "trami",
       "a soft hyphen at the line's end"},
      {"BT /F1 12 Tf 72 714 Td (Convocation de Madame Lucie) Tj 0 -14 Td (Vander-) Tj ET\n"
       "BT /F1 12 Tf 320 714 Td (meersch, domiciliee a Lyon) Tj ET\n",
       "meersch", "a hyphen at a column's end"},
  };
  for (const Case& c : cases)
    test::expect_refused_or_gone(page_drawing(c.content + kControl), {"Beltrami", "Vandermeersch"}, c.piece,
                                 {"Fait pour servir"}, c.why);
}

// A name set letter by letter a quarter of an em apart: PDFium and poppler
// read it "B e l t r a m i", which no term matched and the verification
// never found. Each output is refused or holds no letter of it in a row.
TEST(LayoutBreaks, ALetterSpacedNameIsNeverWrittenReadable) {
  const pdf::test::Bytes pdf = page_drawing(
      "BT /F1 12 Tf 72 700 Td (Madame Lucie ) Tj [(B) -250 (e) -250 (l) -250 (t) -250 (r) -250 (a) -250 (m) -250 (i)]"
      " TJ (, 12 rue des Lilas) Tj ET\n" +
      kControl);
  test::expect_refused_or_gone(pdf, {"Beltrami"}, "Beltrami", {"Fait pour servir"}, "a letter-spaced name");
  const LoadedDocument document = test::pdf_document(pdf);
  auto analysis = analyse_document(pdf::test::session(), document, {"Beltrami"});
  ASSERT_TRUE(analysis) << analysis.error();
  for (const records::ExportMode export_mode : {records::ExportMode::mask, records::ExportMode::pseudonymise}) {
    PseudonymMemory memory;
    auto output = build_output(pdf::test::session(), document, analysis->detections, {}, test::ticked_ids(*analysis),
                               export_mode, memory);
    ASSERT_TRUE(output) << output.error();
    if (!output->verification.ok) continue;
    std::string letters;
    for (const char c : text::fold_text(test::pdftotext(output->bytes)))
      if (c != ' ') letters += c;
    EXPECT_EQ(letters.find("beltrami"), std::string::npos) << "pseudonymise " << (export_mode == records::ExportMode::pseudonymise) << ": " << letters;
  }
}

}  // namespace
}  // namespace vq::pipeline
