// Text objects rewritten without the removed characters, read back through
// the engine and through pdftotext.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/document.h"
#include "writer/redaction_steps.h"
#include "writer_fixtures.h"

namespace vq::pdf::test {
namespace {

// PDFium's type 1 is text. The objects come in the page's own order, which lets the tests take the
// first piece of a split line as texts[0].
std::vector<ObjectInfo> text_objects(const Bytes& pdf) {
  std::vector<ObjectInfo> out;
  for (auto& o : page_objects(pdf))
    if (o.type == 1) out.push_back(o);
  return out;
}

std::vector<PageChar> chars_of(const Bytes& pdf) { return source_chars(pdf); }

// Removes the first occurrence of the word on the first page. char_span throws when the word is
// not there, so a wrong fixture cannot pass as a word removed.
records::RedactionOutput remove_word(const Bytes& source, std::string_view word) {
  const auto [start, end] = char_span(source, 0, word);
  return write(source, {text_item(start, end)});
}

TEST(TextRewriting, RemovingTheMiddleWordLeavesTwoObjectsWhereTheirFirstCharactersStood) {
  const Bytes source = text_pdf("BT /F1 12 Tf 72 700 Td (Jean Dupont Lyon) Tj ET");
  // Positions are taken from the source before the rewriting. In "Jean Dupont Lyon" index 0 is the
  // J, 11 the blank after "Dupont" and 15 the final n.
  const auto chars = chars_of(source);
  const records::RedactionOutput out = remove_word(source, "Dupont");
  EXPECT_EQ(out.report.text_objects_rewritten, 1u);
  EXPECT_TRUE(out.report.warnings.empty());
  const auto texts = text_objects(out.bytes);
  // An assertion that stops the test, because the lines below index both pieces.
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, "Jean ");
  EXPECT_EQ(texts[1].text, "Lyon") << "the engine reads the object's text without its leading blank";
  EXPECT_NEAR(texts[0].matrix.e, chars[0].origin->x, 0.01);
  EXPECT_NEAR(texts[0].matrix.f, chars[0].origin->y, 0.01);
  EXPECT_NEAR(texts[1].matrix.e, chars[11].origin->x, 0.01) << "placed at the blank after the removed word";
  EXPECT_NEAR(texts[0].font_size, 12, 0.01);
  // The letters keep their advances: "Lyon" reads where it was.
  EXPECT_NEAR(chars_of(out.bytes)[8].origin->x, chars[15].origin->x, 0.05);
}

TEST(TextRewriting, AnObjectWhollyRemovedDisappearsAndStillCounts) {
  const Bytes source = text_pdf("BT /F1 12 Tf 72 700 Td (Dupont) Tj ET");
  const records::RedactionOutput out = remove_word(source, "Dupont");
  // The count is of objects touched, not of objects left, so a line that vanishes still adds 1.
  EXPECT_EQ(out.report.text_objects_rewritten, 1u);
  // The object itself has to be gone; one left behind with empty text would fail here.
  EXPECT_TRUE(text_objects(out.bytes).empty());
}

TEST(TextRewriting, RenderModeColourAndRotationAreKept) {
  struct Case {
    const char* why;
    std::string content;
    int render_mode;
    std::array<unsigned, 4> fill;
    float b, c;
  };
  // b and c are those of the text matrix: 0 for upright text, and 1 and -1 for the "0 1 -1 0" of
  // the turned line. The fill ends with its alpha, 255 for opaque, and render mode 3 draws
  // nothing.
  const Case cases[] = {
      {"invisible text layer of a scan", "BT 3 Tr /F1 12 Tf 72 700 Td (Jean Dupont Lyon) Tj ET", 3, {0, 0, 0, 255}, 0,
       0},
      {"blue text", "BT 0 0 1 rg /F1 12 Tf 72 700 Td (Jean Dupont Lyon) Tj ET", 0, {0, 0, 255, 255}, 0, 0},
      {"text turned by 90 degrees", "BT /F1 12 Tf 0 1 -1 0 300 400 Tm (Jean Dupont Lyon) Tj ET", 0, {0, 0, 0, 255}, 1,
       -1},
  };
  for (const Case& c : cases) {
    const records::RedactionOutput out = remove_word(text_pdf(c.content), "Dupont");
    const auto texts = text_objects(out.bytes);
    ASSERT_EQ(texts.size(), 2u) << c.why;
    // Both pieces are checked, since mode, colour and matrix have to reach each of them.
    for (const ObjectInfo& t : texts) {
      EXPECT_EQ(t.render_mode, c.render_mode) << c.why;
      EXPECT_EQ(t.fill, c.fill) << c.why;
      EXPECT_NEAR(t.matrix.b, c.b, 1e-4) << c.why;
      EXPECT_NEAR(t.matrix.c, c.c, 1e-4) << c.why;
    }
  }
}

// The engine reports the size of turned text as the font size times the
// matrix's d, which is 0 at 90 degrees.
TEST(TextRewriting, TextTurnedBy90DegreesKeepsItsFontSize) {
  // Taking the reported size as it is would give 12 times 0 here, and the rewritten letters would
  // have no height.
  const Bytes source = text_pdf("BT /F1 12 Tf 0 1 -1 0 300 400 Tm (Jean Dupont Lyon) Tj ET");
  const auto texts = text_objects(remove_word(source, "Dupont").bytes);
  ASSERT_EQ(texts.size(), 2u);
  for (const ObjectInfo& t : texts) EXPECT_NEAR(t.font_size, 12, 0.01) << t.text;
}

// A glyph whose font gives no Unicode value reads as U+0000, which would end
// the rewritten text there and lose everything after it.
TEST(TextRewriting, AGlyphWithoutUnicodeDoesNotCutTheRestOfItsRunShort) {
  // The font's own map gives X no Unicode value.
  const std::string cmap =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /T def 1 begincodespacerange <00> "
      "<FF> endcodespacerange 1 beginbfchar <58> <0000> endbfchar endcmap CMapName currentdict /CMap "
      "defineresource pop end end";
  HandPage page;
  page.content = "BT /F2 12 Tf 72 700 Td (Marie Xavier Dupont) Tj ET";
  page.fonts = "/F2 6 0 R";
  // The font becomes object 6 and its map object 7, which is the number /ToUnicode names.
  page.objects = {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding /ToUnicode 7 0 R >>",
                  "<< /Length " + std::to_string(cmap.size()) + " >>\nstream\n" + cmap + "\nendstream"};
  const Bytes source = one_page_pdf(page);
  // X has index 6, after "Marie" and a blank. The string is built with its length because a plain
  // "\0" literal would compare as an empty one.
  ASSERT_EQ(chars_of(source)[6].text, std::string(1, '\0')) << "the fixture's X must read as U+0000";
  const auto [start, end] = char_span(source, 0, "Dupont");
  const records::RedactionOutput out = write(source, {text_item(start, end)});
  const std::string text = pdftotext(out.bytes);
  EXPECT_NE(text.find("Marie"), std::string::npos) << text;
  // Only "avier" is looked for: the X has no character that could be written back, so it is
  // dropped and the run starts again after it.
  EXPECT_NE(text.find("avier"), std::string::npos) << text;
  EXPECT_EQ(text.find("Dupont"), std::string::npos) << text;
  const auto chars = chars_of(source);
  const auto after = chars_of(out.bytes);
  // "Marie", the blank and "avier" make 11 characters. With the X gone, the first a has index 6 in
  // the output where it had 7 in the source.
  ASSERT_GE(after.size(), 11u);
  EXPECT_NEAR(after[6].origin->x, chars[7].origin->x, 0.05) << "\"avier\" starts where it stood";
}

TEST(TextRewriting, AnObjectUnderTheZoneWithoutRemovedCharactersIsLeftAsItWas) {
  // "Zut" is drawn across "Dupont" by an object of its own.
  const Bytes source =
      text_pdf("BT /F1 12 Tf 72 700 Td (Dupont) Tj ET BT 1 0 0 rg /F1 12 Tf 80 702 Td (Zut) Tj ET");
  // "Dupont" is about 39 points wide at this size, from 72 to 111, so "Zut" at 80 lies right
  // across it. What is rewritten is chosen by the characters of the item, not by the area they
  // cover.
  const records::RedactionOutput out = remove_word(source, "Dupont");
  EXPECT_EQ(out.report.text_objects_rewritten, 1u);
  const auto texts = text_objects(out.bytes);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "Zut");
  // The red fill shows that the remaining object still has its own look and took nothing from the
  // one that went.
  EXPECT_EQ(texts[0].fill, (std::array<unsigned, 4>{255, 0, 0, 255}));
}

}  // namespace
}  // namespace vq::pdf::test
