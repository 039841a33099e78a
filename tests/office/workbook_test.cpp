/*
 * Checks how the sheet list, header rows and cell values of an .xlsx package become sheet entries,
 * column records and text segments. Apart from the sheet-list test, each test assembles worksheet
 * XML from small cell strings and opens it through open_workbook. Opening alone already adds the
 * formula and number segments, which cell_segments flattens for comparison; find_sensitive_columns
 * is then called only to look at its records. The sheet-list test skips opening and hands raw
 * entries to read_workbook_sheets, and the external-link test goes one step further, to the text
 * blocks of the document.
 */
#include "workbook/workbook.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "package_fixtures.h"
#include "vq/office/office_document.h"

namespace vq::office {
namespace {

using detect::Category;
using testing::FixtureEntry;
using testing::WorkbookFixture;

// Style 0 shows numbers, style 1 dates.
const std::string kStyles = "<styleSheet><cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs></styleSheet>";

// Lets read_workbook_sheets run on a few hand-written entries, in the given order, without a
// complete package that open_office_document would accept.
std::vector<PackageEntry> entries_of(const std::vector<FixtureEntry>& fixtures) {
  std::vector<PackageEntry> entries;
  for (const FixtureEntry& fixture : fixtures) entries.push_back({fixture.name, testing::bytes_of(fixture.data)});
  return entries;
}

// Goes through the public opening function, so the segments under test come from the same path as
// for a real file. A refused package throws with the reader's message, which ends the test there;
// the Package is moved out of the document's variant, and std::get throws if another form was
// opened.
Package open_workbook(const WorkbookFixture& fixture) {
  auto document = open_office_document(testing::workbook_package(fixture), kExcelKind);
  if (!document) throw std::runtime_error(document.error());
  return std::get<Package>(std::move(document->form));
}

// The item is a zero-based index into the fixture's .shared list: with {"Titre", "Nom"},
// shared("A3", 1) puts "Nom" in A3. The index is not checked here.
std::string shared(std::string_view cell, int item) {
  return "<c r=\"" + std::string(cell) + "\" t=\"s\"><v>" + std::to_string(item) + "</v></c>";
}

// No t attribute is written, which makes the cell a plain number. Whether it is a date rests on
// the style, an index into the cellXfs of kStyles: 31118 with style 1 is read as 12/03/1985, while
// 612345678 with style 0 keeps its digits. The value goes into the XML unescaped.
std::string number(std::string_view cell, std::string_view value, int style = 0) {
  return "<c r=\"" + std::string(cell) + "\" s=\"" + std::to_string(style) + "\"><v>" + std::string(value) +
         "</v></c>";
}

// A segment the workbook readers added, as the tests compare it.
struct CellSegment {
  std::string cell;
  std::string text;
  bool names_its_tag;  // cell_event is set: a number to turn into a text cell
  // replace_whole_cell is set: expected below for a number that a formula computed, not for a
  // typed number, an ISO date or a formula's text.
  bool whole_cell;

  bool operator==(const CellSegment&) const = default;
};

// GoogleTest prints mismatched values with this operator, so a failed comparison reads like
// B4='12/03/1985' tag instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const CellSegment& s) {
  return out << s.cell << "='" << s.text << "'" << (s.names_its_tag ? " tag" : "") << (s.whole_cell ? " whole" : "");
}

// The segments of worksheet cells whose text is not an inline string.
std::vector<CellSegment> cell_segments(const Package& workbook) {
  std::vector<CellSegment> out;
  for (const TextSegment& segment : workbook.segments) {
    // segment.part is an index into workbook.parts. Texts from the shared string table are dropped
    // here because their part is no worksheet, which is why "Garnier" in A4 is missing from the
    // expected list of the title test.
    if (!segment.cell || workbook.parts[segment.part].name.find("worksheets") == std::string::npos) continue;
    // The first piece decides for the whole segment; at() throws on a segment without pieces
    // instead of reading past the end.
    const XmlEvent& run = workbook.parts[segment.part].events[segment.pieces.at(0).event];
    if (run.kind != XmlEventKind::Text) continue;
    out.push_back({*segment.cell, segment.text(), segment.cell_event.has_value(), segment.replace_whole_cell});
    // A stored cell_event has to point at the cell's own tag in the same part, since that is the
    // tag to change when the number becomes text.
    if (segment.cell_event) {
      EXPECT_EQ(workbook.parts[segment.part].events[*segment.cell_event].local_name(), "c") << *segment.cell;
    }
  }
  return out;
}

TEST(WorkbookSheets, SheetListAndTheirParts) {
  // rId1, rId2 and rId3 spell one target in three ways: from the package root, relative to xl/,
  // and with a leading "./". All three have to lead to the same part.
  const std::string rels =
      "<Relationships>"
      "<Relationship Id=\"rId1\" Target=\"/xl/worksheets/sheet1.xml\"/>"
      "<Relationship Id=\"rId2\" Target=\"worksheets/sheet1.xml\"/>"
      "<Relationship Id=\"rId3\" Target=\"./worksheets/sheet1.xml\"/>"
      "<Relationship Id=\"rId4\" Target=\"../worksheets/sheet1.xml\"/>"
      "<Relationship Id=\"rId5\" Target=\"worksheets/sheet9.xml\"/>"
      "<Relationship Id=\"rId5\" Target=\"worksheets/sheet2.xml\"/>"
      "<Relationship Id=\"rId6\"/>"
      "</Relationships>";
  // The relationship id is recognised under either prefix, r: or o:. Both "hidden" and
  // "veryHidden" count as hidden, while "visible" or no state at all does not.
  const std::string workbook =
      "<workbook xmlns:r=\"r\" xmlns:o=\"o\"><sheets>"
      "<sheet name=\"Absolu\" r:id=\"rId1\"/>"
      "<sheet name=\"Relatif\" r:id=\"rId2\" state=\"visible\"/>"
      "<sheet name=\"Point\" o:id=\"rId3\" state=\"hidden\"/>"
      "<sheet name=\"Parent\" r:id=\"rId4\" state=\"veryHidden\"/>"
      "<sheet name=\"Nu\" id=\"rId1\"/>"
      "<sheet name=\"Doublon\" id=\"rId1\" r:id=\"rId5\"/>"
      "<sheet name=\"Sans cible\" r:id=\"rId6\"/>"
      "<sheet r:id=\"rId9\"/>"
      "<sheet name=\"A&amp;B\">"
      "</sheet></sheets></workbook>";
  // Listed in reverse, so that a part index cannot pass for a sheet position: sheet1.xml is index
  // 1 and sheet2.xml index 0. sheet9.xml is left out, so "Doublon" gets index 0 only if the second
  // rId5 wins.
  const std::vector<XmlPart> parts = {{"xl/worksheets/sheet2.xml", {}}, {"xl/worksheets/sheet1.xml", {}}};
  const auto sheets = read_workbook_sheets(
      entries_of({{"xl/_rels/workbook.xml.rels", rels}, {"xl/workbook.xml", workbook}}), parts);
  const std::vector<SheetEntry> expected = {
      {1u, "Absolu", false},        {1u, "Relatif", false},
      {1u, "Point", true},          {std::nullopt, "Parent", true},  // "../" is not resolved
      {std::nullopt, "Nu", false},  // a bare id is no relationship id
      {0u, "Doublon", false},       // the later of two relationships with one Id
      {std::nullopt, "Sans cible", false},
      {std::nullopt, "", false},
      {std::nullopt, "A&B", false},
  };
  EXPECT_EQ(sheets, expected);

  EXPECT_TRUE(read_workbook_sheets(entries_of({{"xl/_rels/workbook.xml.rels", rels}}), parts).empty())
      << "no xl/workbook.xml, no sheets";
  EXPECT_EQ(read_workbook_sheets(entries_of({{"xl/workbook.xml", workbook}}), parts).front(),
            (SheetEntry{std::nullopt, "Absolu", false}))
      << "without relationships the sheets have no part";
}

TEST(SensitiveColumns, HeaderRowUnderATitle) {
  // A title on row 1, the headers on row 3: the sheet's numbers are read
  // from row 4 on.
  const Package workbook = open_workbook({
      .sheets = {shared("A1", 0) + number("B1", "44927", 1) + number("C2", "612345678") + shared("A3", 1) +
                 shared("B3", 2) + shared("C3", 3) + shared("D3", 4) + shared("A4", 5) +
                 number("B4", "31118", 1) + number("C4", "612345678") + number("D4", "42") +
                 number("B5", "29656", 1)},
      .shared = {"Liste des salari\u00e9s 2024", "Nom", "Date de naissance", "T\u00e9l\u00e9phone", "Service",
                 "Garnier"},
      .styles = kStyles,
  });
  const auto records = find_sensitive_columns(workbook.parts, workbook.segments, workbook.sheets);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].header_row, 3u);
  // Columns are numbered from 1. "Service" in column 4 has no category, so D4's 42 yields no
  // segment below, and neither do B1 and C2, which stand above the header row in sensitive
  // columns.
  EXPECT_EQ(records[0].columns,
            (std::unordered_map<std::uint32_t, std::pair<Category, std::string>>{
                {1, {Category::personne, "Nom"}},
                {2, {Category::date, "Date de naissance"}},
                {3, {Category::telephone, "T\u00e9l\u00e9phone"}}}));
  // The dates are day counts shown as day/month/year: 31118 is 12/03/1985 and 29656 is 11/03/1981.
  // The telephone number stays as the cell stores it.
  EXPECT_EQ(cell_segments(workbook), (std::vector<CellSegment>{{"B4", "12/03/1985", true, false},
                                                               {"C4", "612345678", true, false},
                                                               {"B5", "11/03/1981", true, false}}));
}

// The cases pin down the search: only rows holding strings count, they are taken by row number,
// and the first ten are searched. With strings in A1 to A11 the "client" of row 11 is the eleventh
// and is ignored; in the last case row 10 holds nothing, so row 11 is the tenth and its "Nom" is
// found.
TEST(SensitiveColumns, WhichRowIsTheHeaderRow) {
  const struct {
    std::string sheet;
    std::vector<std::string> shared;
    std::optional<std::uint32_t> header_row;
    const char* why;
  } cases[] = {
      {number("A1", "1") + number("A4", "2") + shared("A5", 0) + number("A6", "612345678"), {"Portable"}, 5u,
       "strings only on row 5: numbers above do not count"},
      {shared("A2", 0) + shared("A1", 1), {"Mobile", "Nom"}, 1u, "the smallest row, whatever the cell order"},
      {shared("A1", 0) + shared("A2", 1), {"Remarques", "Note"}, std::nullopt, "no classified header"},
      {shared("A1", 0) + shared("A2", 0) + shared("A3", 0) + shared("A4", 0) + shared("A5", 0) + shared("A6", 0) +
           shared("A7", 0) + shared("A8", 0) + shared("A9", 0) + shared("A10", 0) + shared("A11", 1),
       {"R\u00e9f\u00e9rence", "client"}, std::nullopt, "a value far down a column is no header"},
      {shared("A10", 0) + number("A1", "3") + shared("A3", 1) + shared("A12", 1), {"Titre", "Nom"}, 3u,
       "rows holding strings are ordered by number"},
      {shared("A12", 1) + shared("B12", 1) + shared("A1", 0) + shared("A2", 0) + shared("A3", 0) + shared("A4", 0) +
           shared("A5", 0) + shared("A6", 0) + shared("A7", 0) + shared("A8", 0) + shared("A9", 0) + shared("A10", 0),
       {"R\u00e9f\u00e9rence", "Nom"}, std::nullopt,
       "a row read first, then outnumbered by smaller rows holding strings, is no header row"},
      {shared("A11", 1) + shared("A1", 0) + shared("A2", 0) + shared("A3", 0) + shared("A4", 0) + shared("A5", 0) +
           shared("A6", 0) + shared("A7", 0) + shared("A8", 0) + shared("A9", 0) + shared("B11", 1),
       {"R\u00e9f\u00e9rence", "Nom"}, 11u, "the tenth row holding strings is still searched, in every cell"},
  };
  for (const auto& c : cases) {
    const Package workbook = open_workbook({.sheets = {c.sheet}, .shared = c.shared});
    const auto records = find_sensitive_columns(workbook.parts, workbook.segments, workbook.sheets);
    // A sheet without a header row gives no record at all, not a record with an empty row. The
    // assertion also keeps records[0] from being read in that case.
    ASSERT_EQ(records.size(), c.header_row ? 1u : 0u) << c.why;
    if (c.header_row) {
      EXPECT_EQ(records[0].header_row, *c.header_row) << c.why;
    }
  }
}

TEST(SensitiveColumns, SegmentsOfFormulasAndDates) {
  // In column A only A2 gives a segment: A3's result is blank and A4 has no formula. A2 keeps its
  // outer spaces. D2 is a formula's number in a column without a header, so it is left alone, and
  // the second sheet is empty.
  const Package workbook = open_workbook({
      .sheets = {shared("A1", 0) + shared("B1", 1) + shared("C1", 2) +
                 "<c r=\"A2\" t=\"str\"><f>Feuil2!A1</f><v> Jean Dupont </v></c>"
                 "<c r=\"A3\" t=\"str\"><f>\"\"</f><v>  </v></c>"
                 "<c r=\"A4\" t=\"str\"><v>Sans formule</v></c>"
                 "<c r=\"B2\" s=\"1\"><f>DATE(1985,3,12)</f><v>31118</v></c>"
                 "<c r=\"B3\" t=\"d\"><v>1985-03-12T00:00:00</v></c>"
                 "<c r=\"B4\" t=\"b\"><v>1</v></c>"
                 "<c r=\"B5\" t=\"e\"><v>#N/A</v></c>"
                 "<c r=\"C2\" t=\"n\"><f>Feuil2!B1</f><v>612345678</v></c>"
                 "<c r=\"D2\"><f>1+1</f><v>2</v></c>",
                 ""},
      .shared = {"Nom", "N\u00e9(e) le", "Portable"},
      .styles = kStyles,
  });
  // "Né(e) le" names no column: only the formula text of column A and the
  // telephone of column C are read, formula text first.
  EXPECT_EQ(cell_segments(workbook), (std::vector<CellSegment>{{"A2", " Jean Dupont ", false, false},
                                                               {"C2", "612345678", true, true}}));

  // The two date cells of before, now under a header that is recognised. The serial 31118 and the
  // ISO text come out in one day/month/year form, the ISO time dropped; only B2, which has a
  // formula, is replaced whole.
  const Package dated = open_workbook({
      .sheets = {shared("B1", 0) + "<c r=\"B2\" s=\"1\"><f>DATE(1985,3,12)</f><v>31118</v></c>"
                                   "<c r=\"B3\" t=\"d\"><v>1985-03-12T00:00:00</v></c>"},
      .shared = {"Date de naissance"},
      .styles = kStyles,
  });
  EXPECT_EQ(cell_segments(dated), (std::vector<CellSegment>{{"B2", "12/03/1985", true, true},
                                                            {"B3", "12/03/1985", true, false}}))
      << "a formula's number and an ISO date cell in a sensitive column";

  // A sheet's only formula tags may be empty (a shared formula's followers)
  // or carry a prefix: their text results are still read.
  const Package followers = open_workbook({
      .sheets = {"<c r=\"A2\" t=\"str\"><f t=\"shared\" si=\"0\"/><v>Jean Dupont</v></c>",
                 "<x:c r=\"A1\" t=\"str\"><x:f>B1</x:f><x:v>Marie Curie</x:v></x:c>"},
  });
  EXPECT_EQ(cell_segments(followers), (std::vector<CellSegment>{{"A2", "Jean Dupont", false, false},
                                                                {"A1", "Marie Curie", false, false}}));
}

TEST(SensitiveColumns, DaysOfA1904Workbook) {
  // This date system starts 1462 days later: 29656 + 1462 = 31118, hence 12/03/1985. Without the
  // date1904 property the same cell would read 11/03/1981, as in the title test.
  const Package workbook = open_workbook({
      .sheets = {shared("A1", 0) + number("A2", "29656", 1)},
      .shared = {"Date de naissance"},
      .styles = kStyles,
      .workbook_properties = "<workbookPr date1904=\"1\"/>",
  });
  EXPECT_EQ(cell_segments(workbook), (std::vector<CellSegment>{{"A2", "12/03/1985", true, false}}));
}

TEST(SensitiveColumns, SegmentsFollowTheSheets) {
  const Package workbook = open_workbook({
      .sheets = {shared("A1", 0) + number("A2", "612345678") + "<c r=\"B2\" t=\"str\"><f>x</f><v>un</v></c>",
                 shared("A1", 0) + number("A2", "698765432") + "<c r=\"B2\" t=\"str\"><f>x</f><v>deux</v></c>"},
      .shared = {"T\u00e9l\u00e9phone"},
  });
  // The reader's own segments, then the formula texts sheet by sheet, then
  // the numbers sheet by sheet.
  std::vector<std::string> texts;
  for (const TextSegment& segment : workbook.segments) texts.push_back(segment.text());
  EXPECT_EQ(texts, (std::vector<std::string>{"T\u00e9l\u00e9phone", "un", "deux", "612345678", "698765432"}));
  // Positions 3 and 4 are the two telephone numbers, in the order just compared. Label and part
  // both have to follow the sheet the number came from, as the two sheets use the same cell names.
  EXPECT_EQ(workbook.segments[3].label, "Feuille 1");
  EXPECT_EQ(workbook.segments[4].label, "Feuille 2");
  EXPECT_EQ(workbook.segments[4].part, 2u);
}

TEST(ExternalLinks, CachedCellsAreBlocks) {
  // Not const, because the package is moved into the OfficeDocument below.
  Package workbook = open_workbook({
      .sheets = {""},
      .more = {{"xl/externalLinks/externalLink1.xml",
                "<externalLink><externalBook r:id=\"rId1\"><sheetNames><sheetName val=\"Clients\"/></sheetNames>"
                "<sheetDataSet><sheetData sheetId=\"0\"><row r=\"2\">"
                "<cell r=\"A2\" t=\"str\"><v>Jean Dupont</v></cell><cell r=\"B2\"><v>612345678</v></cell>"
                "<cell r=\"C2\"/></row></sheetData></sheetDataSet></externalBook></externalLink>"}},
  });
  std::vector<std::pair<std::string, std::string>> blocks;
  for (const records::Block& block : document_blocks(OfficeDocument{std::move(workbook)})) {
    blocks.emplace_back(block.label, block.text);
  }
  // Cached values are listed whether text or number, with no header needed. The empty C2 gives no
  // block, nor does "Clients", the linked book's sheet name; the workbook's own tab name comes
  // last.
  EXPECT_EQ(blocks, (std::vector<std::pair<std::string, std::string>>{{"Autre contenu", "Jean Dupont"},
                                                                      {"Autre contenu", "612345678"},
                                                                      {"Noms des onglets", "Feuil1"}}));
}

}  // namespace
}  // namespace vq::office
