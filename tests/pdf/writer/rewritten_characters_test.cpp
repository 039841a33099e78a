// Rewritten runs keep their characters, whatever the encoding of the
// standard fonts can say.
#include <gtest/gtest.h>

#include "engine/document_saving.h"
#include "writer/unicode_fonts.h"
#include "writer/wide_text.h"
#include "writer_fixtures.h"

namespace vq::pdf::test {
namespace {

// One page, each line in DejaVu Sans embedded, 14 points, 20 points apart.
Bytes dejavu_page(const std::vector<std::string>& lines) {
  engine();
  const auto& api = fpdf::pdfium();
  DocumentHandle document(api.FPDF_CreateNewDocument());
  PageHandle page(api.FPDFPage_New(document.get(), 0, 612, 792));
  UnicodeFonts fonts(document.get());
  fpdf::FONT font = fonts.font(false, 0);
  // A missing font ends the fixture here, since lines set in some other font would not test the
  // characters these cases are about.
  if (font == nullptr) throw std::runtime_error("DejaVu Sans is missing");
  double y = 700;
  for (const std::string& line : lines) {
    // A new text object belongs to the caller until FPDFPage_InsertObject hands it to the page, so
    // nothing in the loop destroys it.
    fpdf::PAGEOBJECT object = api.FPDFPageObj_CreateTextObj(document.get(), font, 14);
    const auto wide = wide_text(line);
    api.FPDFText_SetText(object, wide.data());
    // The matrix only moves the object: x is 72 throughout, and y is 700 for the first line, 680
    // for the second.
    api.FPDFPageObj_Transform(object, 1, 0, 0, 1, 72, y);
    api.FPDFPage_InsertObject(page.get(), object);
    y -= 20;
  }
  // Inserted objects live in memory only until this writes them into the page's content stream;
  // without it the saved file would have no text.
  api.FPDFPage_GenerateContent(page.get());
  auto bytes = saved_bytes(document.get());
  // The page goes before the fonts its objects use, and the document's own handle comes last, at
  // return. The bytes are already saved by then.
  page.reset();
  fonts.release();
  return std::move(*bytes);
}

TEST(RewrittenCharacters, StandardFontsWriteWinAnsiOnly) {
  struct Case {
    const char* text;
    bool standard;
    const char* why;
  };
  const Case cases[] = {
      {"Jean Dupont, 12 rue de l'Église", true, "ASCII and Latin-1"},
      {"Cœur – 10 € “ok”", true, "the characters WinAnsi puts at 0x80 to 0x9F"},
      {"Łódź", false, "Latin Extended-A outside WinAnsi"},
      {"Ω ≥ Ж ✓", false, "Greek, a relation, Cyrillic, a dingbat"},
  };
  // One character the encoding lacks decides for the whole string: "Łódź" is expected to be false
  // although its ó is plain Latin-1.
  for (const Case& c : cases) EXPECT_EQ(standard_fonts_can_write(c.text), c.standard) << c.text << ": " << c.why;
}

TEST(RewrittenCharacters, CharactersOutsideTheStandardEncodingSurviveTheRewriting) {
  const std::vector<std::string> kept{"Łódź", "Ω", "≥", "Ж", "✓"};
  const Bytes source = dejavu_page({"Łódź Ω ≥ Ж ✓ Dupont Rendez-vous mardi", "Lettre pour Lyon"});
  const auto [start, end] = char_span(source, 0, "Dupont");
  const records::RedactionOutput out = write(source, {text_item(start, end)});
  // Both lines are objects of their own, and only the first holds "Dupont", so the count is 1 even
  // though that object leaves a piece on each side of the word.
  EXPECT_EQ(out.report.text_objects_rewritten, 1u);
  EXPECT_TRUE(out.report.warnings.empty());
  const std::string text = pdftotext(out.bytes);
  for (const std::string& c : kept) EXPECT_NE(text.find(c), std::string::npos) << c << " lost in\n" << text;
  // The source has no ÿ, the character at 0xFF in WinAnsi, so finding one means that some
  // character was written back under a wrong code.
  EXPECT_EQ(text.find("ÿ"), std::string::npos) << text;
  expect_gone_and_kept(out.bytes, "Dupont", {"Rendez-vous mardi", "Lettre pour Lyon"}, "DejaVu line");
}

// A Type 3 font cannot be written back by the engine: its runs are set in
// a font of ours, which must hold what its map says the glyphs are.
TEST(RewrittenCharacters, RunsOfAFontTheEngineCannotWriteAreSetInDejaVu) {
  // Every code draws this one box, 14 by 11.2 points at size 14. What a character is can be learnt
  // from the font's map alone, so this test reads the output with pdftotext and leaves OCR out.
  const std::string square = "1000 0 0 0 1000 1000 d1 100 0 800 1000 re f";
  // The range maps the codes 0x20 to 0x7E to themselves, then three single entries give a, b and c
  // other values. "abc Dupont" in the content therefore reads as "ŁΩЖ Dupont".
  const std::string cmap =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /T def 1 begincodespacerange <00> "
      "<FF> endcodespacerange 1 beginbfrange <20> <7E> <0020> endbfrange 3 beginbfchar <61> <0141> <62> <03A9> "
      "<63> <0416> endbfchar endcmap CMapName currentdict /CMap defineresource pop end end";
  std::string widths;
  // Widths needs one entry for each code from FirstChar to LastChar, 95 here. The loop that fills
  // Differences runs over the same codes and must change with this one.
  for (int c = 32; c <= 126; ++c) widths += "1000 ";
  HandPage page;
  page.content = "BT /T3 14 Tf 72 700 Td (abc Dupont) Tj ET\nBT /F1 14 Tf 72 600 Td (Rendez-vous mardi) Tj ET";
  page.fonts = "/T3 6 0 R";
  // Objects added to a HandPage are numbered from 6 in this order: the font is 6, its glyph 7 and
  // its map 8, as the references inside them expect.
  page.objects = {
      "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] /CharProcs << /g "
      "7 0 R >> /Encoding << /Type /Encoding /Differences [32 " + [] {
        std::string g;
        for (int c = 32; c <= 126; ++c) g += "/g ";
        return g;
      }() + "] >> /FirstChar 32 /LastChar 126 /Widths [" + widths + "] /Resources << >> /ToUnicode 8 0 R >>",
      "<< /Length " + std::to_string(square.size()) + " >>\nstream\n" + square + "\nendstream",
      "<< /Length " + std::to_string(cmap.size()) + " >>\nstream\n" + cmap + "\nendstream"};
  const Bytes source = one_page_pdf(page);
  const auto [start, end] = char_span(source, 0, "Dupont");
  const records::RedactionOutput out = write(source, {text_item(start, end)});
  const std::string text = pdftotext(out.bytes);
  for (const char* c : {"Ł", "Ω", "Ж"}) EXPECT_NE(text.find(c), std::string::npos) << c << " lost in\n" << text;
  EXPECT_EQ(text.find("ÿ"), std::string::npos) << text;
  EXPECT_EQ(text.find("Dupont"), std::string::npos) << text;
  // The source embeds no font program, so a /FontFile2 in the output can only come from the
  // rewriting. The file is unpacked first because the key could sit in a compressed object.
  EXPECT_NE(qdf_text(out.bytes).find("/FontFile2"), std::string::npos) << "DejaVu travels embedded";
  EXPECT_TRUE(qpdf_check(out.bytes));
}

TEST(RewrittenCharacters, ALineEndHyphenStaysAHyphen) {
  const Bytes source =
      text_pdf("BT /F1 14 Tf 16 TL 72 700 Td (Lettre de Jean Dupont, Saint-) Tj T* (Etienne, mardi.) Tj ET");
  // Index 28 is the hyphen: "Lettre de Jean " takes 0 to 14, "Dupont" 15 to 20, the comma and
  // blank 21 and 22, "Saint" 23 to 27. If the engine stopped marking it, the checks below would
  // prove nothing.
  ASSERT_EQ(source_chars(source)[28].text, "\x02") << "the engine marks the hyphen ending a line";
  const auto [start, end] = char_span(source, 0, "Dupont");
  const records::RedactionOutput out = write(source, {text_item(start, end)});
  const std::string text = pdftotext(out.bytes);
  // The hyphen is drawn by the same Tj as the removed name, so it goes through the rewriting,
  // which has to turn the engine's U+0002 back into "-".
  EXPECT_NE(text.find("Saint-"), std::string::npos) << text;
  EXPECT_EQ(text.find("ÿ"), std::string::npos) << text;
}

}  // namespace
}  // namespace vq::pdf::test
