// Marked content whose texts stand for glyphs or describe a figure: what the
// writer removes from the glyphs goes from those texts too.
#include <gtest/gtest.h>

#include "writer_fixtures.h"

namespace vq::pdf::test {
namespace {

// Text around the removed name that has to survive in the output; expect_gone_and_kept takes it as
// the list of what is kept.
const std::vector<std::string> kControls{"Lettre", "Lyon", "Rendez-vous mardi"};

// The name hyphenated across two lines, one replacement text for both
// halves: the text layer gives its letters to the first half's object.
Bytes hyphenated_name(const std::string& actual_text) {
  // One BDC and EMC pair encloses both halves, and T* moves down a line between them. The octal
  // escape 351 is é in the font's encoding.
  return text_pdf("BT /F1 14 Tf 16 TL 72 700 Td (Lettre de Th\\351ophile ) Tj /Span << /ActualText " + actual_text +
                  " >> BDC (Vander-) Tj T* (meersch) Tj EMC ( habite Lyon.) Tj ET\n"
                  "BT /F1 14 Tf 72 600 Td (Rendez-vous mardi) Tj ET");
}

TEST(MarkedContent, AHyphenatedNameUnderOneReplacementTextGoesWhole) {
  struct Case {
    const char* why;
    std::string actual_text;
  };
  const Case cases[] = {
      {"the replacement text holds the whole name", "(Vandermeersch)"},
      {"the replacement text holds only the first half", "(Vander)"},
  };
  for (const Case& c : cases) {
    const Bytes source = hyphenated_name(c.actual_text);
    // Strips the parentheses, leaving the text that the text layer shows for the marked glyphs. In
    // the second case the range therefore covers Vander only, and meersch has to go without being
    // named by any item.
    const std::string first_half = std::string(c.actual_text.substr(1, c.actual_text.size() - 2));
    const auto [start, end] = char_span(source, 0, first_half);
    const records::RedactionOutput out = write(source, {text_item(start, end)});
    // The halves are drawn as separate strings, so a search for the whole name would miss one left
    // behind.
    for (const char* part : {"Vander", "meersch"}) expect_gone_and_kept(out.bytes, part, kControls, c.why);
    EXPECT_EQ(qdf_text(out.bytes).find("ActualText"), std::string::npos) << c.why;
    EXPECT_TRUE(qpdf_check(out.bytes)) << c.why;
  }
}

TEST(MarkedContent, ADescriptionNamingTheValueInAnotherOrderGoes) {
  struct Case {
    const char* why;
    const char* property;
    bool kept;
  };
  // A description (Alt or E) goes as soon as it holds one word of the value, in whatever order,
  // but words as short as Th are not counted. ActualText is compared with the value as a whole, so
  // the surname alone stays.
  const Case cases[] = {
      {"the name turned round", "/Alt (Vandermeersch, Th\\351ophile)", false},
      {"one word of the name", "/E (M. Vandermeersch)", false},
      {"a word of two letters of the value is no name", "/Alt (Photo de Th Va)", true},
      {"a replacement text needs the whole value", "/ActualText (Vandermeersch)", true},
  };
  for (const Case& c : cases) {
    const Bytes source = text_pdf(
        "BT /F1 14 Tf 72 700 Td (Lettre de Th\\351ophile Vandermeersch habite Lyon.) Tj ET\n"
        "/Figure << " + std::string(c.property) + " >> BDC 0 0 1 rg 72 400 50 50 re f EMC\n"
        "BT /F1 14 Tf 72 600 Td (Rendez-vous mardi) Tj ET");
    const auto [start, end] = char_span(source, 0, "Théophile Vandermeersch");
    const records::RedactionOutput out = write(source, {text_item(start, end)});
    const std::string file = qdf_text(out.bytes);
    const std::string property(c.property);
    const std::string inside = property.substr(property.find('(') + 1, property.rfind(')') - property.find('(') - 1);
    EXPECT_EQ(file.find(inside) != std::string::npos, c.kept) << c.why;
    // The kept ActualText still holds the surname, so its absence can be asked only of the cases
    // where the property goes.
    if (!c.kept) expect_gone_and_kept(out.bytes, "Vandermeersch", kControls, c.why);
  }
}

}  // namespace
}  // namespace vq::pdf::test
