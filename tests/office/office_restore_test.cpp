/*
 * Checks that restoring a file swaps each known pseudonym, such as [PERSONNE_1], for its original
 * value and leaves the rest alone. Tests build a small Word, Excel, text or CSV file, pass it
 * through `restore` with the shared table, then compare the bytes or reopen the package and look
 * at one entry's XML. A result holds the new bytes, the number of pseudonyms replaced and those
 * the table does not know. Packages are read back through `open_office_document`, so a restored
 * one must still open.
 */
#include "vq/office/office_restore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "package_fixtures.h"
#include "vq/office/office_document.h"

namespace vq::office {
namespace {

using table::Correspondence;
using testing::bytes_of;

constexpr std::string_view kWordMain = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// Cell style 0 shows a number, 1 a date.
constexpr std::string_view kDateStyles =
    "<?xml version=\"1.0\"?><styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\" applyNumberFormat=\"1\"/></cellXfs></styleSheet>";

// Several values have a property that a test depends on. [PERSONNE_1] has two values, and the
// tests expect the longer one, which is also the last. [DATE_1] is day first, [NUMERO_2] has a
// decimal comma, [TELEPHONE_1] starts with a zero, and [SOCIETE_1] holds a semicolon, an ampersand
// and quotes, which need escaping in XML or quoting in CSV. [SOCIETE_9] must stay out of this
// table, as tests use it for the unknown case.
const std::vector<Correspondence> kTable = {
    {"[PERSONNE_1]", "Nom de personne", {"Dupont", "Jean Dupont"}},
    {"[PERSONNE_2]", "Nom de personne", {"Claire Morel"}},
    {"[PERSONNE_3]", "Nom de personne", {"Dupont"}},
    {"[DATE_1]", "Date", {"17/05/2023"}},
    {"[NUMERO_2]", "Identifiant", {"1234,50"}},
    {"[TELEPHONE_1]", "Téléphone", {"0612345678"}},
    {"[NUMERO_4]", "Identifiant", {"4471"}},
    {"[SOCIETE_1]", "Société", {"Durand; Fils & \"Cie\""}},
};

std::string text_of(const std::vector<std::byte>& data) {
  return {reinterpret_cast<const char*>(data.data()), data.size()};
}

// Fatal gtest assertions need a function that returns void, so failures are recorded here and an
// empty text is returned. Without ADD_FAILURE a missing entry would look like an empty one.
std::string entry_text(const std::vector<std::byte>& package, std::string_view name, std::uint8_t kind) {
  auto document = open_office_document(package, kind);
  EXPECT_TRUE(document) << document.error();
  if (!document) return {};
  for (const PackageEntry& e : document->package()->entries) {
    if (e.name == name) return text_of(e.data);
  }
  ADD_FAILURE() << "no entry " << name;
  return {};
}

std::string paragraph(std::string_view runs) {
  return "<?xml version=\"1.0\"?><w:document xmlns:w=\"" + std::string(kWordMain) + "\"><w:body><w:p>" +
         std::string(runs) + "</w:p></w:body></w:document>";
}

// A failed restore is recorded and gives an empty result, so the caller's checks go on without
// dereferencing an error.
RestoredFile restore(const std::vector<std::byte>& bytes, std::uint8_t kind,
                     const std::vector<Correspondence>& entries = kTable) {
  auto restored = restore_office_document(bytes, kind, entries);
  EXPECT_TRUE(restored) << restored.error();
  return restored ? std::move(*restored) : RestoredFile{};
}

TEST(OfficeRestore, WordRunsGetTheirValuesBackEachKeepingItsMarkup) {
  struct Case {
    const char* why;
    std::string runs;
    std::string restored;  // the body's paragraph
    std::size_t replaced;
  };
  // In the second row `[PERSON` ends one run and `NE_2]` opens the next. The whole value goes into
  // the first run, and the second keeps only its last word, in bold as before. That word now
  // starts with a blank, which Word drops unless the element carries xml:space="preserve"; the
  // last run gains the attribute for the same reason. In the third row a line break stands between
  // the halves, so they form no pseudonym: nothing is replaced and nothing is listed as unknown.
  const Case cases[] = {
      {"a pseudonym in one run", "<w:r><w:t>Le client [PERSONNE_1] a signé</w:t></w:r>",
       "<w:r><w:t>Le client Jean Dupont a signé</w:t></w:r>", 1},
      {"a pseudonym split over two runs goes into the run of its first character; the other runs, a field code "
       "and a deleted text keep theirs",
       "<w:r><w:t>Voir [PERSON</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>NE_2] ici</w:t></w:r>"
       "<w:r><w:instrText xml:space=\"preserve\"> HYPERLINK \"x\" </w:instrText></w:r>"
       "<w:del><w:r><w:delText>ancien</w:delText></w:r></w:del><w:r><w:t> et [PERSONNE_1]</w:t></w:r>",
       "<w:r><w:t>Voir Claire Morel</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\"> ici</w:t></w:r>"
       "<w:r><w:instrText xml:space=\"preserve\"> HYPERLINK \"x\" </w:instrText></w:r>"
       "<w:del><w:r><w:delText>ancien</w:delText></w:r></w:del><w:r><w:t xml:space=\"preserve\"> et Jean Dupont</w:t></w:r>",
       2},
      {"a split pseudonym beside a line break", "<w:r><w:t>[PERS</w:t></w:r><w:r><w:br/><w:t>ONNE_1]</w:t></w:r>",
       "<w:r><w:t>[PERS</w:t></w:r><w:r><w:br/><w:t>ONNE_1]</w:t></w:r>", 0},
      {"a masked value stays", "<w:r><w:t>\u2588\u2588\u2588\u2588\u2588\u2588</w:t></w:r>",
       "<w:r><w:t>\u2588\u2588\u2588\u2588\u2588\u2588</w:t></w:r>", 0},
  };
  for (const Case& c : cases) {
    const RestoredFile restored = restore(testing::word_package(paragraph(c.runs)), kWordKind);
    EXPECT_EQ(entry_text(restored.bytes, "word/document.xml", kWordKind), paragraph(c.restored)) << c.why;
    EXPECT_EQ(restored.replaced, c.replaced) << c.why;
    EXPECT_TRUE(restored.unknown.empty()) << c.why;
  }
}

TEST(OfficeRestore, UnknownPseudonymsAreListedOnceAndNothingElseChanges) {
  // Three mentions over two runs must give one entry in `unknown`, and none of them counts as
  // replaced.
  const std::vector<std::byte> letter = testing::word_package(
      paragraph("<w:r><w:t>[SOCIETE_9] et [SOCIETE_9]</w:t></w:r><w:r><w:t>, [SOCIETE_9] encore</w:t></w:r>"),
      {{"word/media/image1.png", std::string("\x89PNG\r\n\x1a\n", 8)}});
  const RestoredFile restored = restore(letter, kWordKind);
  EXPECT_EQ(restored.unknown, std::vector<std::string>{"[SOCIETE_9]"});
  EXPECT_EQ(restored.replaced, 0u);

  const std::vector<std::byte> plain = testing::word_package(paragraph("<w:r><w:t>Rien à restaurer</w:t></w:r>"),
                                                             {{"docProps/app.xml", "<Properties><x>y</x></Properties>"}});
  const RestoredFile same = restore(plain, kWordKind);
  EXPECT_EQ(same.replaced, 0u);
  auto before = open_office_document(plain, kWordKind);
  auto after = open_office_document(same.bytes, kWordKind);
  ASSERT_TRUE(before && after);
  // Entries are compared rather than archive bytes, as the same contents can be packed in more
  // than one way.
  EXPECT_EQ(after->package()->entries, before->package()->entries) << "every entry byte for byte";
}

// A cell whose whole text is one pseudonym can get a typed value again: the inline string gives
// way to a bare value when the original is a number, or a date under a date style. Otherwise it
// goes back as text, because a date stored as a number shows as a day count without that style,
// and a telephone number would lose its leading zero.
TEST(OfficeRestore, WholeCellPseudonymsGetTheirTypeBack) {
  auto inline_cell = [](std::string_view ref, std::string_view style, std::string_view text) {
    return "<c r=\"" + std::string(ref) + "\"" + std::string(style) + " t=\"inlineStr\"><is><t>" + std::string(text) +
           "</t></is></c>";
  };
  struct Case {
    const char* why;
    std::string cell;
    std::string workbook_properties;
    std::string restored;
  };
  // 17/05/2023 is day 45063 in the usual 1900 date system; counting from 1904 gives 1462 days
  // fewer, so 45063 - 1462 = 43601. Blanks around a lone pseudonym do not stop the conversion, and
  // 1234,50 is written with the decimal point the file format requires. In the formula row the
  // pseudonym is split over two literals, so the formula has nothing to replace and only its
  // stored result changes, as text.
  const Case cases[] = {
      {"a date under a date style", inline_cell("A1", " s=\"1\"", "[DATE_1]"), "",
       "<c r=\"A1\" s=\"1\"><v>45063</v></c>"},
      {"a date in a workbook counting from 1904", inline_cell("A1", " s=\"1\"", "[DATE_1]"),
       "<workbookPr date1904=\"1\"/>", "<c r=\"A1\" s=\"1\"><v>43601</v></c>"},
      {"a date without a date style stays text", inline_cell("A1", "", "[DATE_1]"), "",
       inline_cell("A1", "", "17/05/2023")},
      {"a decimal comma", inline_cell("B2", "", " [NUMERO_2] "), "", "<c r=\"B2\"><v>1234.50</v></c>"},
      {"a leading zero stays text", inline_cell("B3", "", "[TELEPHONE_1]"), "", inline_cell("B3", "", "0612345678")},
      {"two pseudonyms are text", inline_cell("C1", "", "[PERSONNE_1] et [PERSONNE_2]"), "",
       inline_cell("C1", "", "Jean Dupont et Claire Morel")},
      {"a formula keeps its formula and its computed text",
       "<c r=\"D1\" t=\"str\"><f>CONCAT(\"[\",\"NUMERO_2]\")</f><v>[NUMERO_2]</v></c>", "",
       "<c r=\"D1\" t=\"str\"><f>CONCAT(\"[\",\"NUMERO_2]\")</f><v>1234,50</v></c>"},
  };
  for (const Case& c : cases) {
    const std::vector<std::byte> workbook = testing::workbook_package(
        {.sheets = {"<row r=\"1\">" + c.cell + "</row>"}, .styles = std::string(kDateStyles),
         .workbook_properties = c.workbook_properties});
    const RestoredFile restored = restore(workbook, kExcelKind);
    const std::string sheet = entry_text(restored.bytes, "xl/worksheets/sheet1.xml", kExcelKind);
    // The row tags are part of the search, so a leftover attribute or an added cell would fail it.
    EXPECT_NE(sheet.find("<row r=\"1\">" + c.restored + "</row>"), std::string::npos) << c.why << "\n" << sheet;
    EXPECT_GE(restored.replaced, 1u) << c.why;
  }
}

// Excel allows no square brackets in a sheet name, so these names carry the pseudonym bare, as
// PERSONNE_3. Formulas, defined names and the title list all refer to a sheet by its name, so they
// must change with it or they would point to a sheet that is gone.
TEST(OfficeRestore, SheetNamesComeBackWhereverTheWorkbookNamesThem) {
  const std::string app =
      "<?xml version=\"1.0\"?><Properties xmlns:vt=\"v\"><TitlesOfParts><vt:vector size=\"4\">"
      "<vt:lpstr>PERSONNE_3</vt:lpstr><vt:lpstr>Clients NUMERO_4</vt:lpstr><vt:lpstr>Onglet 3</vt:lpstr>"
      "<vt:lpstr>PERSONNE_3!Print_Area</vt:lpstr></vt:vector></TitlesOfParts></Properties>";
  const std::vector<std::byte> workbook = testing::workbook_package(
      {.sheets = {"<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>[PERSONNE_2]</t></is></c></row>",
                  "<row r=\"1\"><c r=\"A1\"><f>PERSONNE_3!A1&amp;'Clients NUMERO_4'!A1</f><v>0</v></c></row>", ""},
       .more = {{"docProps/app.xml", app}},
       .names = {"PERSONNE_3", "Clients NUMERO_4", "Onglet 3"},
       .defined_names = "<definedNames><definedName name=\"_xlnm.Print_Area\" localSheetId=\"0\">"
                        "PERSONNE_3!$A$1:$B$2</definedName></definedNames>"});
  const RestoredFile restored = restore(workbook, kExcelKind);
  const std::string book = entry_text(restored.bytes, "xl/workbook.xml", kExcelKind);
  EXPECT_NE(book.find("<sheet name=\"Dupont\" sheetId=\"1\""), std::string::npos) << book;
  EXPECT_NE(book.find("<sheet name=\"Clients 4471\" sheetId=\"2\""), std::string::npos) << book;
  EXPECT_NE(book.find("<sheet name=\"Onglet 3\""), std::string::npos) << book;
  // A restored name is put in single quotes even where it had none before; the quotes are valid
  // around any sheet name and required for one with a blank.
  EXPECT_NE(book.find(">'Dupont'!$A$1:$B$2</definedName>"), std::string::npos) << book;
  const std::string formulas = entry_text(restored.bytes, "xl/worksheets/sheet2.xml", kExcelKind);
  EXPECT_NE(formulas.find("<f>'Dupont'!A1&amp;'Clients 4471'!A1</f>"), std::string::npos) << formulas;
  const std::string titles = entry_text(restored.bytes, "docProps/app.xml", kExcelKind);
  EXPECT_NE(titles.find("<vt:lpstr>Dupont</vt:lpstr><vt:lpstr>Clients 4471</vt:lpstr><vt:lpstr>Onglet 3</vt:lpstr>"
                        "<vt:lpstr>&apos;Dupont&apos;!Print_Area</vt:lpstr>"),
            std::string::npos)
      << titles;
  // References that follow a renamed sheet, in formulas, defined names and titles, are not
  // counted.
  EXPECT_EQ(restored.replaced, 3u) << "two sheet names and one cell";
}

TEST(OfficeRestore, TextFilesKeepTheirLineEndsAndByteOrderMark) {
  struct Case {
    const char* why;
    std::string file;
    std::uint8_t kind;
    std::string restored;
    std::size_t replaced;
  };
  // A CSV field that receives a separator or a quote must be quoted and its inner quotes doubled,
  // or the columns would shift. In the row separated by commas, the semicolon of the value is an
  // ordinary character but its quotes still call for quoting, and that goes around the whole
  // field, not the value alone. One expected literal is cut after \xBF because the C that follows
  // is a hex digit and would join the escape. Byte 0xE0 is à in Latin-1 and becomes C3 A0.
  const Case cases[] = {
      {"Windows line ends", "Client : [PERSONNE_1]\r\nNé le [DATE_1]\r\n", 3,
       "Client : Jean Dupont\r\nNé le 17/05/2023\r\n", 2},
      {"a byte-order mark stays", "\xEF\xBB\xBF[PERSONNE_2]\n", 3, "\xEF\xBB\xBF""Claire Morel\n", 1},
      {"Latin-1 comes out in UTF-8", "Rendez-vous \xE0 [PERSONNE_1]", 3, "Rendez-vous \xC3\xA0 Jean Dupont", 1},
      {"a value with the separator and quotes is quoted in an unquoted field",
       "Nom;Société\n[PERSONNE_1];[SOCIETE_1]\n", 4, "Nom;Société\nJean Dupont;\"Durand; Fils & \"\"Cie\"\"\"\n", 2},
      {"in a quoted field its quotes are doubled", "Nom;Société\n\"[PERSONNE_1]\";\"Chez [SOCIETE_1]\"\n", 4,
       "Nom;Société\n\"Jean Dupont\";\"Chez Durand; Fils & \"\"Cie\"\"\"\n", 2},
      {"part of an unquoted field: the whole field is quoted", "a,voir [SOCIETE_1] ici,b", 4,
       "a,\"voir Durand; Fils & \"\"Cie\"\" ici\",b", 1},
      {"a quoted field over two lines is restored in its record",
       "Nom;Note\r\n\"[PERSONNE_2]\r\nsuite\";[DATE_1]\r\nx;y\r\n", 4,
       "Nom;Note\r\n\"Claire Morel\r\nsuite\";17/05/2023\r\nx;y\r\n", 2},
      {"a CSV byte-order mark stays", "\xEF\xBB\xBFNom;Date\r\n[PERSONNE_2];[DATE_1]\r\n", 4,
       "\xEF\xBB\xBFNom;Date\r\nClaire Morel;17/05/2023\r\n", 2},
  };
  for (const Case& c : cases) {
    const RestoredFile restored = restore(bytes_of(c.file), c.kind);
    EXPECT_EQ(text_of(restored.bytes), c.restored) << c.why;
    EXPECT_EQ(restored.replaced, c.replaced) << c.why;
  }
  const RestoredFile unknown = restore(bytes_of("[SOCIETE_9];[SOCIETE_9]\n[SOCIETE_9]"), 4);
  EXPECT_EQ(unknown.unknown, std::vector<std::string>{"[SOCIETE_9]"});
}

// Every place an export writes a pseudonym outside the zones gets its value
// back: the restore reads them through the same rules.
TEST(OfficeRestore, PlacesOutsideTheZonesGetTheirValuesBack) {
  const std::string w = "xmlns:w=\"" + std::string(kWordMain) + "\"";
  // Besides one ordinary run, the pseudonyms sit in a field instruction, a drawing's name and
  // description, a content control's alias, a document variable, custom XML, a hyperlink target
  // and the template's name.
  const auto bytes = testing::word_package(
      "<?xml version=\"1.0\"?><w:document " + w + "><w:body><w:p><w:fldSimple w:instr=\" MERGEFIELD [PERSONNE_2] \">"
      "<w:r><w:t>[PERSONNE_1]</w:t></w:r></w:fldSimple></w:p><w:p><w:r><w:drawing><wp:docPr id=\"1\" "
      "name=\"[PERSONNE_2].jpg\" descr=\"Photo de [PERSONNE_2]\"/></w:drawing></w:r></w:p><w:sdt><w:sdtPr>"
      "<w:alias w:val=\"[SOCIETE_1]\"/></w:sdtPr></w:sdt></w:body></w:document>",
      {{"word/settings.xml", "<w:settings " + w + "><w:docVars><w:docVar w:name=\"Client\" w:val=\"[PERSONNE_2]\"/>"
                             "</w:docVars></w:settings>"},
       {"customXml/item1.xml", "<dossier client=\"[PERSONNE_2]\"><date>[DATE_1]</date></dossier>"},
       {"word/_rels/document.xml.rels",
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
        "Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink\" "
        "Target=\"mailto:[PERSONNE_2]\" TargetMode=\"External\"/></Relationships>"},
       {"docProps/app.xml", "<Properties><Template>[PERSONNE_2].dotx</Template></Properties>"}});
  const RestoredFile restored = restore(bytes, kWordKind);
  const std::string document = entry_text(restored.bytes, "word/document.xml", kWordKind);
  // In an attribute the ampersand and the quotes of [SOCIETE_1] must come back escaped, or the XML
  // would no longer parse.
  for (const std::string_view back :
       {"w:instr=\" MERGEFIELD Claire Morel \"", "<w:t>Jean Dupont</w:t>", "name=\"Claire Morel.jpg\"",
        "descr=\"Photo de Claire Morel\"", "<w:alias w:val=\"Durand; Fils &amp; &quot;Cie&quot;\"/>"}) {
    EXPECT_NE(document.find(back), std::string::npos) << back << "\n" << document;
  }
  EXPECT_NE(entry_text(restored.bytes, "word/settings.xml", kWordKind).find("w:val=\"Claire Morel\""),
            std::string::npos);
  EXPECT_EQ(entry_text(restored.bytes, "customXml/item1.xml", kWordKind),
            "<dossier client=\"Claire Morel\"><date>17/05/2023</date></dossier>");
  EXPECT_NE(entry_text(restored.bytes, "word/_rels/document.xml.rels", kWordKind).find("Target=\"mailto:Claire Morel\""),
            std::string::npos);
  EXPECT_EQ(entry_text(restored.bytes, "docProps/app.xml", kWordKind),
            "<Properties><Template>Claire Morel.dotx</Template></Properties>");
}

TEST(OfficeRestore, AWorkbooksFormulaLiteralsAndValidationTextsGetTheirValuesBack) {
  // The row text closes sheetData and opens it again at its end, because the fixture supplies the
  // outer pair of tags and data validations belong after the sheet data, not inside it.
  const auto bytes = testing::workbook_package(
      {.sheets = {"<row r=\"1\"><c r=\"A1\"><f>IF(B1=\"[PERSONNE_2]\",1,0)</f><v>0</v></c></row></sheetData>"
                  "<dataValidations><dataValidation prompt=\"Choisir [PERSONNE_2]\" sqref=\"B1\"><formula1>"
                  "\"[PERSONNE_2],x\"</formula1></dataValidation></dataValidations><sheetData>"},
       .defined_names = "<definedNames><definedName name=\"Client\">\"[PERSONNE_2]\"</definedName></definedNames>"});
  const RestoredFile restored = restore(bytes, kExcelKind);
  const std::string sheet = entry_text(restored.bytes, "xl/worksheets/sheet1.xml", kExcelKind);
  // Only the pseudonym inside a string literal changes. In the validation list it is one item of
  // two, and the `x` beside it stays.
  for (const std::string_view back : {"<f>IF(B1=\"Claire Morel\",1,0)</f>", "prompt=\"Choisir Claire Morel\"",
                                      "<formula1>\"Claire Morel,x\"</formula1>"}) {
    EXPECT_NE(sheet.find(back), std::string::npos) << back << "\n" << sheet;
  }
  EXPECT_NE(entry_text(restored.bytes, "xl/workbook.xml", kExcelKind).find("\"Claire Morel\"</definedName>"),
            std::string::npos);
}

TEST(OfficeRestore, PrintHeadersKeepTheirCodes) {
  // In a print header &L and &R open the left and right sections, &B sets bold and &P is the page
  // number. The pseudonyms touch these codes with no blank between, so the restore must neither
  // swallow a code's letter nor add anything after it.
  const auto bytes = testing::workbook_package(
      {.sheets = {"<row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData><headerFooter>"
                  "<oddHeader>&amp;L&amp;B[PERSONNE_2]&amp;R[DATE_1]&amp;P</oddHeader></headerFooter><sheetData>"}});
  const RestoredFile restored = restore(bytes, kExcelKind);
  EXPECT_EQ(restored.replaced, 2u);
  const std::string sheet = entry_text(restored.bytes, "xl/worksheets/sheet1.xml", kExcelKind);
  EXPECT_NE(sheet.find("<oddHeader>&amp;L&amp;BClaire Morel&amp;R17/05/2023&amp;P</oddHeader>"), std::string::npos)
      << sheet;
}

TEST(OfficeRestore, ADamagedPackageGivesTheReadersMessage) {
  // Calls the function directly, since `restore` would record the expected refusal as a test
  // failure.
  auto restored = restore_office_document(bytes_of("PK\x03\x04 pas une archive"), kWordKind, kTable);
  ASSERT_FALSE(restored);
  EXPECT_FALSE(restored.error().empty());
}

TEST(MergeRestoreOutcome, AddsTheCountAndListsEachUnknownOnce) {
  RestoredFile totals;
  totals.unknown = {"[A_1]"};
  totals.replaced = 2;
  table::RestoreOutcome outcome{"", {"[B_1]", "[A_1]", "[C_1]"}, 3};
  // The counts add up, 2 + 3 = 5. [A_1] is already in the totals and is passed over, while [B_1]
  // and [C_1] are appended in their order.
  merge_restore_outcome(totals, outcome);
  EXPECT_EQ(totals.replaced, 5u);
  EXPECT_EQ(totals.unknown, (std::vector<std::string>{"[A_1]", "[B_1]", "[C_1]"}));
  // The merge empties the outcome's list, so a caller that still needs it must read it before.
  EXPECT_TRUE(outcome.unknown.empty());
}

}  // namespace
}  // namespace vq::office
