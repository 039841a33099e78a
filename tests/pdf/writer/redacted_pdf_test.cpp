// The writer as a whole: pages, annotations, document-level data, zones,
// cover rectangles and labels, errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/page_batches.h"
#include "vq/pdf/pdf_restoring.h"
#include "vq/pdf/rects.h"
#include "writer_fixtures.h"

namespace vq::pdf::test {
namespace {

using Mode = records::ExportMode;

// Objects keep their order on the page, so a test can index the result: the page's own text comes
// before a label added over it. The codes the tests pass are 1 for text and 2 for paths.
std::vector<ObjectInfo> of_type(const std::vector<ObjectInfo>& objects, int type) {
  std::vector<ObjectInfo> out;
  for (const auto& o : objects)
    if (o.type == type) out.push_back(o);
  return out;
}

// Compares within 0.01 pt because margins are added in floating point, so 100 - 1.2 need not equal
// 98.8 exactly. The message names the coordinate, 0 to 3 for left, bottom, right and top.
void expect_bounds(const std::array<float, 4>& got, const std::array<float, 4>& want, const char* why) {
  for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(got[k], want[k], 0.01) << why << " coordinate " << k;
}

// Leaves the character range and the page at their defaults, so the item covers its rectangle on
// the first page and names no characters. A test that needs another page sets it afterwards.
records::ReplacementItem area_item(records::PageRect area, std::optional<std::string> pseudonym = std::nullopt) {
  records::ReplacementItem item;
  item.area = area;
  item.pseudonym = std::move(pseudonym);
  return item;
}

TEST(RedactedPdf, AnEmptyItemListKeepsEveryPageAndNothingElse) {
  PdfBuilder builder;
  // The third page has no text, so the page count also shows that a blank page is kept.
  builder.page(612, 792).text("Page un", 72, 700).page(612, 792).text("Page deux", 72, 700).page(300, 400);
  const Bytes source = builder.save();
  const records::RedactionOutput out = write(source, {});
  EXPECT_EQ(page_count(out.bytes), 3);
  EXPECT_EQ(out.report.zones, 0u);
  EXPECT_EQ(out.report.text_objects_rewritten + out.report.images_modified + out.report.annotations_removed, 0u);
  EXPECT_TRUE(out.report.warnings.empty());
  const std::string text = pdftotext(out.bytes);
  EXPECT_NE(text.find("Page deux"), std::string::npos) << text;
}

TEST(RedactedPdf, TheSourceDocumentInformationAndCatalogueStayBehind) {
  HandPage page;
  page.content = "BT /F1 12 Tf 72 700 Td (Bonjour) Tj ET";
  // These objects are numbered from 6 in list order. The information dictionary is therefore
  // object 6, the one the trailer names, and the stream is object 7, which no key set here refers
  // to. Its /Length of 11 is the length of "Jean Dupont" and must change with that text.
  page.objects = {"<< /Title (Dossier Martin) /Author (Maitre Lefort) /Producer (Cabinet Lefort) >>",
                  "<< /Type /EmbeddedFile /Length 11 >>\nstream\nJean Dupont\nendstream"};
  page.trailer_keys = "/Info 6 0 R";
  Bytes source = one_page_pdf(page);
  const records::RedactionOutput out = write(source, {});
  const std::string raw(reinterpret_cast<const char*>(out.bytes.data()), out.bytes.size());
  for (const char* gone : {"Dossier Martin", "Maitre Lefort", "Cabinet Lefort", "Jean Dupont"})
    EXPECT_EQ(raw.find(gone), std::string::npos) << gone;
  EXPECT_EQ(qdf_text(out.bytes).find("/Info"), std::string::npos) << "not even the engine's own";
  // The page text must survive, otherwise an empty output would pass the searches above.
  EXPECT_NE(pdftotext(out.bytes).find("Bonjour"), std::string::npos);
}

TEST(RedactedPdf, LinksNotesAndFormFieldsAreRemovedAndCounted) {
  HandPage page;
  page.content = "BT /F1 12 Tf 72 700 Td (Bonjour) Tj ET";
  // The numbers follow the order of the list below, which starts at object 6. Adding an annotation
  // means extending both.
  page.page_keys = "/Annots [6 0 R 7 0 R 8 0 R]";
  page.objects = {
      "<< /Type /Annot /Subtype /Link /Rect [72 600 200 620] /A << /S /URI /URI (https://exemple.fr/dupont) >> >>",
      "<< /Type /Annot /Subtype /Text /Rect [72 500 92 520] /Contents (Appeler Jean Dupont) >>",
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (nom) /V (Jean Dupont) /Rect [72 400 272 420] >>",
  };
  const records::RedactionOutput out = write(one_page_pdf(page), {});
  EXPECT_EQ(out.report.annotations_removed, 3u);
  EXPECT_TRUE(out.report.warnings.empty());
  EXPECT_EQ(annotation_count(out.bytes, 0), 0);
  // The note's /Contents and the field's /V both hold the name, so this shows that the annotation
  // objects themselves are gone and not just the page's references to them.
  EXPECT_EQ(qdf_text(out.bytes).find("Dupont"), std::string::npos);
}

TEST(RedactedPdf, MaskingDrawsBlackRectanglesAndNoLabel) {
  const Bytes source = text_pdf("BT /F1 12 Tf 72 700 Td (Bonjour) Tj ET");
  // The item carries a pseudonym on purpose: with no mode passed, the zone is masked and the
  // pseudonym must not be drawn.
  const records::RedactionOutput out = write(source, {area_item({100, 700, 150, 712}, "[PERSONNE_1]")});
  EXPECT_EQ(out.report.zones, 1u);
  const auto objects = page_objects(out.bytes);
  const auto paths = of_type(objects, 2);
  ASSERT_EQ(paths.size(), 1u);
  // The margin is added on all four sides: 100 - 1.2 = 98.8 and 700 - 1.2 = 698.8, then 150 + 1.2
  // = 151.2 and 712 + 1.2 = 713.2.
  expect_bounds(paths[0].bounds, {98.8f, 698.8f, 151.2f, 713.2f}, "area with its 1.2 pt margin");
  EXPECT_EQ(paths[0].fill, (std::array<unsigned, 4>{0, 0, 0, 255}));
  EXPECT_EQ(of_type(objects, 1).size(), 1u) << "only the page's own text, no label";
}

TEST(RedactedPdf, ACharacterLineGetsHalfAPointOfMargin) {
  const Bytes source = text_pdf("BT /F1 12 Tf 72 700 Td (Jean Dupont) Tj ET");
  // The span is half-open, from the first character of the word to one past its last, on page
  // index 0.
  const auto [start, end] = char_span(source, 0, "Dupont");
  // The expected rectangle comes from the same characters the source yields, so the test depends
  // on the margin and not on the metrics of a particular font.
  const auto lines = char_range_rects(source_chars(source), records::CharIndex{start}, records::CharIndex{end});
  ASSERT_EQ(lines.size(), 1u);
  const records::PageRect& r = lines[0].rect;
  const auto paths = of_type(page_objects(write(source, {text_item(start, end)}).bytes), 2);
  ASSERT_EQ(paths.size(), 1u);
  // A line of characters grows by 0.5 pt a side, against 1.2 pt for an area.
  expect_bounds(paths[0].bounds, {r.x0 - 0.5f, r.y0 - 0.5f, r.x1 + 0.5f, r.y1 + 0.5f}, "line of characters");
}

TEST(RedactedPdf, PseudonymisingDrawsAPaleRectangleWithTheLabelInDarkBlue) {
  // The text sits at y 100, far below the area at 700 to 730, so it stays whole and remains the
  // first object of the page.
  const Bytes source = text_pdf("BT /F1 12 Tf 72 100 Td (Bonjour) Tj ET");
  const records::RedactionOutput out = write(source, {area_item({100, 700, 300, 730}, "[PERSONNE_1]")}, Mode::pseudonymise);
  const auto objects = page_objects(out.bytes);
  // The three objects are the page's text, the rectangle and the label, in that order. Later
  // objects paint over earlier ones, so a label written before its rectangle would be hidden.
  ASSERT_EQ(objects.size(), 3u);
  EXPECT_EQ(objects[1].type, 2);
  EXPECT_EQ(objects[1].fill, (std::array<unsigned, 4>{232, 236, 244, 255}));
  const ObjectInfo& label = objects[2];
  ASSERT_EQ(label.type, 1) << "the label lies above its rectangle";
  EXPECT_EQ(label.text, "[PERSONNE_1]");
  EXPECT_EQ(label.fill, (std::array<unsigned, 4>{30, 50, 110, 255}));
  EXPECT_NEAR(label.font_size, 12, 0.01) << "area 30 pt high";
  // The label starts 1 pt inside the area's own left edge, 100 + 1, and not inside the drawn
  // rectangle, which the margin widens.
  EXPECT_NEAR(label.matrix.e, 101, 0.01);
  // The baseline lies 0.35 of the font size below the middle of the area, which centres the
  // letters by eye: the middle is (700 + 730) / 2 = 715, less 4.2 gives 710.8.
  EXPECT_NEAR(label.matrix.f, 715 - 0.35 * 12, 0.01);
}

TEST(RedactedPdf, ALabelWiderThanItsZoneIsShrunkToFit) {
  const Bytes source = text_pdf("BT /F1 12 Tf 72 100 Td (Bonjour) Tj ET");
  // Same height and label as the test above, but 30 pt wide instead of 200, so only the width can
  // bring the size below 12.
  const records::RedactionOutput out = write(source, {area_item({100, 700, 130, 730}, "[PERSONNE_1]")}, Mode::pseudonymise);
  const auto labels = of_type(page_objects(out.bytes), 1);
  // The first text is the page's own and the second is the label.
  ASSERT_EQ(labels.size(), 2u);
  const ObjectInfo& label = labels[1];
  EXPECT_LT(label.font_size, 12);
  EXPECT_GE(label.font_size, 4);
  EXPECT_LE(label.bounds[2] - label.bounds[0], 30) << "fits the zone's width";
}

TEST(RedactedPdf, ALabelOverTurnedTextIsTurnedTheSameWay) {
  // The matrix 0 1 -1 0 sends the text's x axis up the page, a quarter turn counter-clockwise,
  // with the line starting at (300, 400).
  const Bytes source = text_pdf("BT /F1 12 Tf 0 1 -1 0 300 400 Tm (Jean Dupont Lyon) Tj ET");
  const auto [start, end] = char_span(source, 0, "Dupont");
  auto item = text_item(start, end);
  item.pseudonym = "[P_1]";
  const records::RedactionOutput out = write(source, {item}, Mode::pseudonymise);
  const auto texts = of_type(page_objects(out.bytes), 1);
  // Removing the middle word leaves the text before it and the text after it as separate objects;
  // the label comes third.
  ASSERT_EQ(texts.size(), 3u);
  const ObjectInfo& label = texts[2];
  EXPECT_EQ(label.text, "[P_1]");
  // The label repeats the b and c of the source matrix, 1 and -1. Unturned text would have 0 for
  // both.
  EXPECT_NEAR(label.matrix.b, 1, 1e-4) << "turned counter-clockwise like the text";
  EXPECT_NEAR(label.matrix.c, -1, 1e-4);
}

TEST(RedactedPdf, ARangeOnTwoLinesAnAreaAndTwoBoxesGiveFiveZonesAndThreeLabels) {
  const Bytes source = text_pdf("BT /F1 12 Tf 72 700 Td (Jean Dupont) Tj 0 -20 Td (Lyon) Tj ET");
  // The range starts at the first word's start and ends at the second word's end, so it runs
  // across the line break and gives one zone per line.
  const auto [start, unused] = char_span(source, 0, "Dupont");
  const auto [unused2, end] = char_span(source, 0, "Lyon");
  auto item = text_item(start, end);
  item.area = records::PageRect{300, 300, 400, 330};
  // The two boxes form one source of zones: both are covered, but they share a single label.
  item.boxes = {{300, 200, 400, 215}, {300, 100, 400, 115}};
  item.pseudonym = "[PERSONNE_1]";
  const records::RedactionOutput out = write(source, {item}, Mode::pseudonymise);
  EXPECT_EQ(out.report.zones, 5u);
  const auto objects = page_objects(out.bytes);
  EXPECT_EQ(of_type(objects, 2).size(), 5u);
  std::size_t labels = 0;
  // Each comparison adds 0 or 1, so remnants of the page's own text do not count.
  for (const auto& o : of_type(objects, 1)) labels += o.text == "[PERSONNE_1]";
  EXPECT_EQ(labels, 3u) << "the first line, the area and the first box";
  // The second line gets no label, yet its characters must still be removed.
  EXPECT_EQ(pdftotext(out.bytes).find("Lyon"), std::string::npos);
}

TEST(RedactedPdf, ItemsOnPagesTheDocumentLacksAreIgnored) {
  const Bytes source = text_pdf("BT /F1 12 Tf 72 700 Td (Bonjour) Tj ET");
  const records::RedactionOutput out = write(source, {area_item({1, 1, 2, 2}), [] {
                                          auto item = area_item({10, 10, 20, 20});
                                          // Page indexes start at 0 and this document has only
                                          // index 0. The item is skipped without an error while
                                          // the other one is still treated.
                                          item.page = 4;
                                          return item;
                                        }()});
  EXPECT_EQ(out.report.zones, 1u);
}

TEST(RedactedPdf, APasswordProtectedPdfFailsWithTheOpeningMessage) {
  // Calls the writer directly because the test needs the failed result and its error, not a
  // finished output.
  const auto written = write_redacted_pdf(session(), encrypted(text_pdf("BT /F1 12 Tf 72 700 Td (Bonjour) Tj ET")),
                                          {}, Mode::mask);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "Ce PDF est protégé par un mot de passe.");
}

// Long documents are edited in batches of working documents: every page
// still arrives once, in order, with its own findings treated and the fonts
// of its batch; and the restore, batched the same way, finds every label.
TEST(RedactedPdf, ADocumentOfSeveralBatchesIsWrittenWholeAndInOrder) {
  // Two full batches and a third of five pages, so both full and partial batches are written.
  const int pages = 2 * kPagesPerBatch + 5;
  PdfBuilder builder;
  for (int i = 1; i <= pages; ++i) builder.page(300, 200).text("Feuillet " + std::to_string(i) + " Dupont", 20, 100);
  const Bytes source = builder.save();
  // Numbered from 1, these are the first page, both sides of the first batch boundary, the first
  // page of the third batch and the last page. A page shifted or lost at a boundary would show up
  // here.
  const std::vector<int> treated = {1, kPagesPerBatch, kPagesPerBatch + 1, 2 * kPagesPerBatch + 1, pages};
  std::vector<records::ReplacementItem> items;
  for (const int page : treated) {
    const auto [start, end] = char_span(source, page - 1, "Dupont");
    // The list counts pages from 1 while items and character lookups count from 0, hence the
    // subtraction.
    auto item = text_item(start, end, static_cast<std::uint16_t>(page - 1));
    item.pseudonym = "[PERSONNE_1]";
    items.push_back(item);
  }
  const records::RedactionOutput out = write(source, items, Mode::pseudonymise);
  ASSERT_EQ(page_count(out.bytes), pages);
  EXPECT_EQ(out.report.zones, treated.size());
  for (int page = 1; page <= pages; ++page) {
    const bool masked = std::ranges::find(treated, page) != treated.end();
    const auto chars = source_chars(out.bytes, page - 1);
    std::string page_text;
    for (const PageChar& c : chars) page_text += c.text;
    // The space after the number matters: without it, "Feuillet 1" would also be found on page 10.
    EXPECT_NE(page_text.find("Feuillet " + std::to_string(page) + " "), std::string::npos) << page << ": " << page_text;
    // Comparing two booleans checks both directions: the name is gone on treated pages and still
    // present on all the others.
    EXPECT_EQ(page_text.find("Dupont") == std::string::npos, masked) << page << ": " << page_text;
    EXPECT_EQ(page_text.find("[PERSONNE_1]") != std::string::npos, masked) << page << ": " << page_text;
  }

  // The round trip feeds the written file back with the label mapped to the name, so each treated
  // page should yield one replacement.
  auto restored = restore_pdf(session(), out.bytes, {{"[PERSONNE_1]", "Dupont"}});
  ASSERT_TRUE(restored) << restored.error();
  EXPECT_EQ(restored->replaced, treated.size());
  EXPECT_EQ(page_count(restored->bytes), pages);
  for (const int page : treated) {
    std::string page_text;
    for (const PageChar& c : source_chars(restored->bytes, page - 1)) page_text += c.text;
    EXPECT_NE(page_text.find("Dupont"), std::string::npos) << page << ": " << page_text;
  }
}

// The file's random identifier left out: /ID[<…><…>].
std::string without_id(const Bytes& pdf) {
  std::string text(reinterpret_cast<const char*>(pdf.data()), pdf.size());
  const std::size_t id = text.find("/ID[");
  // Erases from "/ID[" through the first closing bracket. With "/ID[<ab>]" at offset 10 the
  // bracket is at 18, so 18 + 1 - 10 = 9 characters go.
  if (id != std::string::npos) text.erase(id, text.find(']', id) + 1 - id);
  return text;
}

// The batches of a long document reach the new document through their saved
// files: the file written is the one written from the batches themselves,
// which a source naming a stream key by reference (here in a comment after
// its end) still takes.
TEST(RedactedPdf, BatchesTakenFromTheirSavedFilesWriteTheSameFile) {
  const int pages = kPagesPerBatch + 3;
  PdfBuilder builder;
  for (int i = 1; i <= pages; ++i) {
    // Characters outside the standard fonts' encoding beside the name: the
    // rewritten line takes the writer's Unicode fonts.
    const std::string number = std::to_string(i);
    const std::u16string line = u"Feuillet " + std::u16string(number.begin(), number.end()) + u" Zo\u00e9 \u2014 Dupont";
    builder.page(300, 200).text("Helvetica", 12, line, Transform{1, 0, 0, 1, 20, 100});
  }
  const Bytes source = builder.save();
  Bytes commented = source;
  for (const char c : std::string_view("\n% /Length 1 0 R\n")) commented.push_back(static_cast<std::byte>(c));
  std::vector<records::ReplacementItem> items;
  // Two pages of the first batch and one of the second, so each batch has text to rewrite.
  for (const int page : {1, 2, kPagesPerBatch + 2}) {
    const auto [start, end] = char_span(source, page - 1, "Dupont");
    auto item = text_item(start, end, static_cast<std::uint16_t>(page - 1));
    item.pseudonym = "[PERSONNE_1]";
    items.push_back(item);
  }
  items.push_back(area_item({20, 50, 120, 75}, "[ZONE_1]"));
  // This index counts from 0, so it is page kPagesPerBatch + 2, the one that also holds the last
  // text item. The area at y 50 to 75 lies below the text line at y 100.
  items.back().page = kPagesPerBatch + 1;
  for (const Mode mode : {Mode::mask, Mode::pseudonymise}) {
    const records::RedactionOutput saved = write(source, items, mode);
    // The spans found in the plain source also hold here, since the added comment changes no page.
    const records::RedactionOutput direct = write(commented, items, mode);
    ASSERT_EQ(page_count(saved.bytes), pages);
    EXPECT_EQ(saved.report.zones, direct.report.zones);
    // The strings are compared inside EXPECT_TRUE so that a mismatch does not print two whole PDF
    // files.
    EXPECT_TRUE(without_id(saved.bytes) == without_id(direct.bytes)) << "mode " << static_cast<int>(mode);
  }
}

}  // namespace
}  // namespace vq::pdf::test
