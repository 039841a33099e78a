// A person's name kept in PDF name objects, along the whole road: resources
// named after them, a font's /BaseFont, a form's /Name, plain or with #xx
// escapes. Once the raw search read none of them and the export passed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "road_fixtures.h"

namespace vq::pipeline {
namespace {

// One page naming Camille Durand in its text, its graphics state, its font
// and its form named after her as `names` asks.
struct Names {
  std::string graphics_state = "GS0";
  std::string font = "F2";
  std::string base_font = "Helvetica-Bold";
  std::string form = "Fm0";
  std::string form_name;  // the form's /Name, none when empty
};

pdf::test::Bytes page_naming(const Names& n) {
  const std::string content = "q /" + n.graphics_state + " gs BT /" + n.font +
                              " 12 Tf 72 700 Td (Madame Camille Durand, 12 rue des Lilas a Lyon) Tj ET Q\n"
                              "BT /F1 12 Tf 72 650 Td (Fait pour servir et valoir ce que de droit.) Tj ET\n"
                              "q 1 0 0 1 72 600 cm /" +
                              n.form + " Do Q\n";
  const std::string form = "BT /F1 10 Tf 0 5 Td (Tampon du cabinet) Tj ET";
  return pdf::test::pdf_from_objects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 5 0 R /" + n.font +
          " 7 0 R >> /ExtGState << /" + n.graphics_state + " 6 0 R >> /XObject << /" + n.form +
          " 8 0 R >> >> /Contents 4 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Type /ExtGState /CA 1 /ca 1 >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /" + n.base_font + " >>",
      "<< /Type /XObject /Subtype /Form /BBox [0 0 200 20] /Resources << /Font << /F1 5 0 R >> >>" +
          (n.form_name.empty() ? std::string() : " /Name /" + n.form_name) + " /Length " +
          std::to_string(form.size()) + " >>\nstream\n" + form + "\nendstream",
  });
}

TEST(ObjectNames, ANameKeptInANameObjectIsNeverWrittenReadable) {
  struct Case {
    Names names;
    const char* why;
  };
  const auto named = [](std::string Names::*field, std::string value) {
    Names names;
    names.*field = std::move(value);
    return names;
  };
  const Case cases[] = {
      {named(&Names::graphics_state, "GSDurand"), "a graphics state named after her"},
      {named(&Names::font, "FDurand"), "a font resource named after her"},
      {named(&Names::form, "Fm#44urand"), "a form resource, escaped"},
      {named(&Names::base_font, "Durand-Signature"), "a font's /BaseFont"},
      {named(&Names::base_font, "ABCDEF+Du#72andScript"), "a subset font's /BaseFont, escaped"},
      {named(&Names::form_name, "Durand"), "a form's /Name"},
  };
  for (const Case& c : cases)
    test::expect_refused_or_gone(page_naming(c.names), {"Durand"}, "Durand", {"Fait pour servir", "Tampon"}, c.why);
}

// A page without findings keeps its content and resources as they were:
// its graphics state named after her stays, escaped, and the verification,
// now reading names, refuses the export instead of passing it.
TEST(ObjectNames, AResourceNameOnAPageWithoutFindingsRefusesTheExport) {
  const std::string first = "BT /F1 12 Tf 72 700 Td (Madame Camille Durand, 12 rue des Lilas a Lyon) Tj ET";
  const std::string second = "q /GS#44urand gs BT /F1 12 Tf 72 700 Td (Fait pour servir et valoir) Tj ET Q";
  const auto page = [](int content) {
    return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 7 0 R >>"
           " /ExtGState << /GS#44urand 8 0 R >> >> /Contents " +
           std::to_string(content) + " 0 R >>";
  };
  const pdf::test::Bytes pdf = pdf::test::pdf_from_objects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
      page(5),
      page(6),
      "<< /Length " + std::to_string(first.size()) + " >>\nstream\n" + first + "\nendstream",
      "<< /Length " + std::to_string(second.size()) + " >>\nstream\n" + second + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Type /ExtGState /CA 1 /ca 1 >>",
  });
  test::expect_refused_or_gone(pdf, {"Durand"}, "Durand", {"Fait pour servir"}, "a second page's graphics state");
}

}  // namespace
}  // namespace vq::pipeline
