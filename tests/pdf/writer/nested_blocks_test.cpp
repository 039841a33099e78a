// Text hidden in form objects, flattened onto the page before rewriting.
#include <gtest/gtest.h>

#include "writer_fixtures.h"

namespace vq::pdf::test {
namespace {

// A form looks up fonts in its own resources, so each form that draws text needs this entry;
// object 5 is the page's font.
const std::string kFont = "/Font << /F1 5 0 R >>";

// Type 5 is PDFium's number for a form object. The comparison adds 1 or 0 to the count.
int forms_on_page(const Bytes& pdf) {
  int n = 0;
  for (const auto& o : page_objects(pdf)) n += o.type == 5;
  return n;
}

// The range is looked up in the source before writing, and the first page is the one searched.
records::RedactionOutput remove_word(const Bytes& source, std::string_view word) {
  const auto [start, end] = char_span(source, 0, word);
  return write(source, {text_item(start, end)});
}

// Form i (from 0) is object 6 + i, drawn as /Fm<i>; each holds the next and
// the last holds the text.
Bytes nested_forms(int levels, const std::string& text) {
  std::vector<std::string> objects;
  for (int i = 0; i < levels; ++i) {
    const bool last = i + 1 == levels;
    const std::string content = last ? "BT /F1 12 Tf 0 10 Td (" + text + ") Tj ET" : "/Fm" + std::to_string(i + 1) + " Do";
    // Form i is object 6 + i, so the form it draws, i + 1, is object 7 + i. The last form draws
    // text and needs the font instead.
    const std::string resources =
        last ? kFont : "/XObject << /Fm" + std::to_string(i + 1) + " " + std::to_string(7 + i) + " 0 R >>";
    objects.push_back(form_object(content, resources));
  }
  // The outer form is moved up by 690 and the text stands at 10 inside it, so the name appears at
  // y 700 whatever the depth.
  return xobject_pdf("BT /F1 12 Tf 72 750 Td (Dossier) Tj ET q 1 0 0 1 72 690 cm /Fm0 Do Q", "/Fm0 6 0 R", objects);
}

TEST(NestedBlocks, SensitiveTextInNestedFormsIsFlattenedOneLevelPerPass) {
  struct Case {
    int levels;
    const char* why;
  };
  // Each pass replaces the forms on the page by what they hold, which brings the next level up.
  // Four levels is the deepest nesting that still ends with the text directly on the page.
  const Case cases[] = {{1, "one form"}, {2, "a form in a form: two passes"}, {4, "four levels: the last pass"}};
  for (const Case& c : cases) {
    const records::RedactionOutput out = remove_word(nested_forms(c.levels, "Jean Dupont"), "Dupont");
    EXPECT_TRUE(out.report.warnings.empty())
        << c.why << ": " << (out.report.warnings.empty() ? "" : out.report.warnings[0]);
    EXPECT_EQ(forms_on_page(out.bytes), 0) << c.why;
    // Dossier, drawn on the page itself, is not touched; only the text holding the name counts as
    // rewritten.
    EXPECT_EQ(out.report.text_objects_rewritten, 1u) << c.why;
    const std::string text = pdftotext(out.bytes);
    EXPECT_EQ(text.find("Dupont"), std::string::npos) << c.why;
    EXPECT_NE(text.find("Jean"), std::string::npos) << c.why;
  }
}

TEST(NestedBlocks, TextFiveLevelsDeepStaysInItsBlockAndIsCountedInAWarning) {
  const records::RedactionOutput out = remove_word(nested_forms(5, "Jean Dupont"), "Dupont");
  // Stops the test here if there is no warning, since the next check reads the first one.
  ASSERT_EQ(out.report.warnings.size(), 1u);
  EXPECT_EQ(out.report.warnings[0],
            "Page 1 : 6 caractère(s) sensible(s) se trouvent dans un bloc imbriqué non réécrit ; ils sont recouverts "
            "mais la vérification dira s'ils subsistent.");
  // Four passes take off four of the five levels, leaving the innermost form with the text in it.
  // The 6 in the warning is the number of letters in Dupont.
  EXPECT_EQ(forms_on_page(out.bytes), 1);
  EXPECT_EQ(out.report.zones, 1u) << "still covered";
}

TEST(NestedBlocks, AFormWithoutRemovedCharactersIsLeftAlone) {
  const Bytes source = xobject_pdf("BT /F1 12 Tf 72 750 Td (Jean Dupont) Tj ET q 1 0 0 1 72 690 cm /Fm0 Do Q",
                                   "/Fm0 6 0 R", {form_object("BT /F1 12 Tf 0 10 Td (Bonjour) Tj ET", kFont)});
  const records::RedactionOutput out = remove_word(source, "Dupont");
  EXPECT_TRUE(out.report.warnings.empty());
  EXPECT_EQ(forms_on_page(out.bytes), 1);
  EXPECT_NE(pdftotext(out.bytes).find("Bonjour"), std::string::npos);
}

TEST(NestedBlocks, TwoSensitiveFormsAreFlattenedFromTheHigherIndexDown) {
  // Objects 0 and 1 text, 2 a form of two texts, 3 to 6 text, 7 another such
  // form: flattening index 2 first would move the second form off index 7.
  std::string content = "BT /F1 12 Tf 72 760 Td (Un) Tj ET BT /F1 12 Tf 72 740 Td (Deux) Tj ET /FmA Do ";
  for (int i = 0; i < 4; ++i) content += "BT /F1 12 Tf 300 " + std::to_string(700 - 20 * i) + " Td (Autre) Tj ET ";
  content += "/FmB Do";
  // The box has the size of the page and the form is drawn without a matrix, so its coordinates
  // are page coordinates.
  const std::string a = form_object(
      "BT /F1 12 Tf 72 600 Td (Jean Dupont) Tj ET BT /F1 12 Tf 72 580 Td (Premier) Tj ET", kFont, 612, 792);
  const std::string b = form_object(
      "BT /F1 12 Tf 72 400 Td (Paul Martin) Tj ET BT /F1 12 Tf 72 380 Td (Second) Tj ET", kFont, 612, 792);
  const Bytes source = xobject_pdf(content, "/FmA 6 0 R /FmB 7 0 R", {a, b});
  const auto [s1, e1] = char_span(source, 0, "Dupont");
  const auto [s2, e2] = char_span(source, 0, "Martin");
  // Both ranges refer to the source's text layer and go in one call, so the two forms are
  // flattened in the same write.
  const records::RedactionOutput out = write(source, {text_item(s1, e1), text_item(s2, e2)});
  // The message is built only when the check fails, and then there is a first warning to read.
  EXPECT_TRUE(out.report.warnings.empty()) << out.report.warnings.front();
  EXPECT_EQ(forms_on_page(out.bytes), 0);
  const std::string text = pdftotext(out.bytes);
  EXPECT_EQ(text.find("Dupont"), std::string::npos) << text;
  EXPECT_EQ(text.find("Martin"), std::string::npos) << text;
  EXPECT_NE(text.find("Premier"), std::string::npos) << text;
  EXPECT_NE(text.find("Second"), std::string::npos) << text;
}

}  // namespace
}  // namespace vq::pdf::test
