// Text that no reader can see, under an opaque picture, along the whole road
// with Tesseract: once masking blacked boxes into the picture over the text
// it hides, cutting into the picture's own, unrelated words.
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

// A picture, 400 x 40 points at (72, 690), showing `shown` and drawn over
// the line naming Madame Durand that it hides; the last line shows. With a
// shading, the page is exported as an image of itself.
pdf::test::Bytes name_under_a_picture(const std::string& shown, bool with_shading = false) {
  const pdf::test::GreyPicture p = pdf::test::grey_text_picture(400, 40, {{shown, {10, 12}}}, 20, 150);
  const std::string pixels(p.pixels.begin(), p.pixels.end());
  const std::string content =
      "BT /F1 12 Tf 80 704 Td (Madame Camille Durand, 12 rue des Lilas a Lyon) Tj ET\n"
      "q 400 0 0 40 72 690 cm /Im1 Do Q\n"
      "BT /F1 12 Tf 72 600 Td (Fait pour servir et valoir ce que de droit.) Tj ET\n" +
      std::string(with_shading ? "q 72 100 200 50 re W n /Sh1 sh Q\n" : "");
  return pdf::test::pdf_from_objects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 5 0 R >>"
      " /XObject << /Im1 6 0 R >> /Shading << /Sh1 7 0 R >> >> /Contents 4 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Type /XObject /Subtype /Image /Width " + std::to_string(p.width) + " /Height " +
          std::to_string(p.height) + " /ColorSpace /DeviceGray /BitsPerComponent 8 /Length " +
          std::to_string(pixels.size()) + " >>\nstream\n" + pixels + "\nendstream",
      "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [72 0 272 0] /Function << /FunctionType 2 /Domain [0 1]"
      " /C0 [1 1 1] /C1 [0.8 0.8 0.8] /N 1 >> >>",
  });
}

TEST(HiddenText, TextUnderAnOpaquePictureGoesWithoutBurningThePicture) {
  for (const bool with_shading : {false, true}) {
    SCOPED_TRACE(with_shading ? "the page exported as an image of itself" : "the page rewritten");
    const pdf::test::Bytes pdf = name_under_a_picture("Bulletin officiel du cabinet", with_shading);
    test::expect_refused_or_gone(pdf, {"Durand"}, "Durand", {"Fait pour servir"}, "a name under a letterhead");
    const LoadedDocument document = test::pdf_document(pdf);
    auto analysis = analyse_document(pdf::test::session(), document, {"Durand"});
    ASSERT_TRUE(analysis) << analysis.error();
    for (const records::ExportMode export_mode : {records::ExportMode::mask, records::ExportMode::pseudonymise}) {
      PseudonymMemory memory;
      auto output = build_output(pdf::test::session(), document, analysis->detections, {},
                                 test::ticked_ids(*analysis), export_mode, memory);
      ASSERT_TRUE(output) << output.error();
      EXPECT_TRUE(output->verification.ok) << output->verification.problems[0];
      EXPECT_EQ(output->report.images_modified, 0u) << "pseudonymise " << (export_mode == records::ExportMode::pseudonymise);
      const bool imaged = std::ranges::any_of(output->report.warnings, [](const std::string& w) {
        return w.find("remplacée par son image") != std::string::npos;
      });
      EXPECT_EQ(imaged, with_shading);
      const std::string seen = text::fold_text(pdf::test::ocr_of_pages(output->bytes));
      EXPECT_NE(seen.find("bulletin officiel du cabinet"), std::string::npos)
          << "pseudonymise " << (export_mode == records::ExportMode::pseudonymise) << ": the picture's own words are no longer whole in\n"
          << seen;
    }
  }
}

// The picture itself shows her name: OCR reads it there, and the picture is
// blacked where it does.
TEST(HiddenText, APictureShowingTheValueIsStillBlacked) {
  test::expect_refused_or_gone(name_under_a_picture("Dossier Camille Durand"), {"Durand"}, "Durand",
                               {"Fait pour servir"}, "the name in the picture over its hidden text");
}

}  // namespace
}  // namespace vq::pipeline
