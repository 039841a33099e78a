/*
 * Checks the text read from a worksheet cell, and the segment it comes from, on small workbooks
 * built in memory and opened like real documents. The first test compares a reader kept for all
 * cells with a one-off function that must agree with it. The second varies the order in which
 * addresses are announced with expect and asked with read, which must not change an answer.
 */
#include "vq/office/cell_rewriting.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "package_fixtures.h"

namespace vq::office {
namespace {

// Shared item 12 is "Dupont", item 3 is blank; style 1 shows dates.
Package cells_workbook() {
  std::vector<std::string> shared;
  // Thirteen items, numbered from 0 to 12; those replaced below keep their place, so item 6 still
  // reads "texte 6".
  for (int i = 0; i < 13; ++i) shared.push_back("texte " + std::to_string(i));
  shared[3] = "  ";
  shared[12] = "Dupont";
  shared[5] = "";  // an item without text has no segment, unlike those around it
  // A cell's s attribute counts the xf elements from 0, so s="1" picks the second, whose format 14
  // is a built-in date format.
  const std::string styles =
      "<?xml version=\"1.0\"?><styleSheet><cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs>"
      "</styleSheet>";
  // Row 1 holds booleans, row 2 shared and inline strings, row 3 formula results, a blank and an
  // error, row 5 one number with and without the date style. B2 asks for item 99, far beyond the
  // list.
  const std::string sheet =
      "<row r=\"1\">"
      "<c r=\"A1\" t=\"b\"><v>1</v></c><c r=\"B1\" t=\"b\"><v> 1 </v></c><c r=\"C1\" t=\"b\"><v>0</v></c>"
      "<c r=\"D1\" t=\"b\"><v>true</v></c><c r=\"E1\" t=\"b\"><v></v></c>"
      "</row><row r=\"2\">"
      "<c r=\"A2\" t=\"s\"><v>12</v></c><c r=\"B2\" t=\"s\"><v>99</v></c><c r=\"C2\" t=\"s\"><v>3</v></c>"
      "<c r=\"D2\" t=\"inlineStr\"><is><t>Martin</t></is></c>"
      "<c r=\"E2\" t=\"s\"><v>5</v></c><c r=\"F2\" t=\"s\"><v>6</v></c>"
      "</row><row r=\"3\">"
      "<c r=\"A3\" t=\"str\"><f>A2&amp;\"\"</f><v>Jean Dupont</v></c><c r=\"B3\" t=\"str\"><f>\"\"</f><v>  </v></c>"
      "<c r=\"C3\"><v> </v></c><c r=\"D3\" t=\"e\"><v>#N/A</v></c>"
      "</row><row r=\"5\">"
      "<c r=\"B5\" s=\"1\"><v>31118</v></c><c r=\"C5\"><v>31118</v></c>"
      "</row>";
  auto document = open_office_document(
      testing::workbook_package({.sheets = {sheet}, .shared = shared, .styles = styles}), kExcelKind);
  // EXPECT is used since gtest's ASSERT macros work only in functions that return void.
  EXPECT_TRUE(document.has_value()) << document.error();
  return std::get<Package>(std::move(document->form));
}

TEST(CellRewriting, ReadCellText) {
  const Package workbook = cells_workbook();
  const std::uint32_t sheet = *workbook.sheets[0].part;
  // Looks up the segment by its whole text, so the cases need not rely on how segments are
  // numbered, and "Dupont" does not stop at "Jean Dupont".
  const auto segment_of = [&](std::string_view text) -> std::optional<std::uint32_t> {
    for (std::uint32_t i = 0; i < workbook.segments.size(); ++i) {
      if (workbook.segments[i].text() == text) return i;
    }
    return std::nullopt;
  };
  // An expected nullopt means that the cell gives no text at all; a CellText whose second member
  // is nullopt has text that belongs to no segment, as for booleans and numbers.
  const struct {
    const char* why;
    const char* address;
    std::optional<CellText> expected;
  } cases[] = {
      {"boolean 1", "A1", CellText{"VRAI", std::nullopt}},
      {"boolean 1 between blanks", "B1", CellText{"VRAI", std::nullopt}},
      {"boolean 0", "C1", CellText{"FAUX", std::nullopt}},
      {"boolean true", "D1", CellText{"FAUX", std::nullopt}},
      {"boolean without value", "E1", CellText{"FAUX", std::nullopt}},
      {"shared item 12, with its segment", "A2", CellText{"Dupont", segment_of("Dupont")}},
      {"a shared item that does not exist", "B2", std::nullopt},
      {"a blank shared item is given as it is", "C2", CellText{"  ", segment_of("  ")}},
      {"a shared item without text, between items with one", "E2", std::nullopt},
      {"the item after it", "F2", CellText{"texte 6", segment_of("texte 6")}},
      {"an inline string", "D2", CellText{"Martin", segment_of("Martin")}},
      {"a formula's text result", "A3", CellText{"Jean Dupont", segment_of("Jean Dupont")}},
      {"a blank text result", "B3", std::nullopt},
      {"a blank number", "C3", std::nullopt},
      {"an error value", "D3", CellText{"#N/A", std::nullopt}},
      {"a number under a date style", "B5", CellText{"12/03/1985", std::nullopt}},
      {"the same number under no style", "C5", CellText{"31118", std::nullopt}},
      {"addresses are compared as written", "b5", std::nullopt},
      {"no such cell", "Z9", std::nullopt},
  };
  // One reader serves all cases, so later answers come from a reader already used, while
  // read_cell_text starts afresh for each address.
  CellTextReader reader(workbook.entries, workbook.parts, workbook.segments);
  for (const auto& c : cases) {
    EXPECT_EQ(reader.read(sheet, c.address), c.expected) << c.why;
    EXPECT_EQ(read_cell_text(workbook.entries, workbook.parts, workbook.segments, sheet, c.address), c.expected)
        << c.why;
  }
  // The number of parts is the first index past the end.
  EXPECT_EQ(reader.read(static_cast<std::uint32_t>(workbook.parts.size()), "A1"), std::nullopt) << "no such part";
}

// Only the cells asked for are kept: whatever was named or asked before, an
// address gets the same text, the first cell written at it counting.
TEST(CellRewriting, AReaderAnswersAlikeWhateverWasNamedOrAskedBefore) {
  // A1 is written twice, with 1515 and then 1789, to show that the first one counts.
  const std::string sheet =
      "<row r=\"1\"><c r=\"A1\"><v>1515</v></c><c r=\"B1\" t=\"inlineStr\"><is><t>Martin</t></is></c>"
      "<c r=\"A1\"><v>1789</v></c></row><row r=\"2\"><c r=\"C2\"><v>42</v></c></row>";
  auto document = open_office_document(testing::workbook_package({.sheets = {sheet}}), kExcelKind);
  ASSERT_TRUE(document.has_value()) << document.error();
  const Package workbook = std::get<Package>(std::move(document->form));
  const std::uint32_t part = *workbook.sheets[0].part;
  // The one right answer for each address, whatever the case; at() below throws for an address not
  // listed here.
  const std::map<std::string, std::optional<std::string>> shown = {
      {"A1", "1515"}, {"B1", "Martin"}, {"C2", "42"}, {"Z9", std::nullopt}};
  const struct {
    const char* why;
    std::vector<std::string> named_first;
    std::vector<std::string> asked;
    std::vector<std::string> named_then;  // after the first two asked
  } cases[] = {
      {"nothing named", {}, {"A1", "B1", "C2", "Z9", "A1"}, {}},
      {"every address named first", {"A1", "B1", "C2", "Z9"}, {"C2", "A1", "Z9", "B1"}, {}},
      {"one named, the others asked after its reading", {"B1"}, {"B1", "A1", "C2", "B1", "Z9"}, {}},
      {"named after a reading, among them one already read", {"C2"}, {"C2", "Z9", "A1", "C2", "B1"}, {"A1", "C2"}},
  };
  for (const auto& c : cases) {
    // A new reader for each case, so nothing named or read in one case helps the next.
    CellTextReader reader(workbook.entries, workbook.parts, workbook.segments);
    for (const std::string& address : c.named_first) reader.expect(part, address);
    for (std::size_t i = 0; i < c.asked.size(); ++i) {
      // The late names arrive after two reads, so a case that uses them has to ask for at least
      // three addresses.
      if (i == 2) {
        for (const std::string& address : c.named_then) reader.expect(part, address);
      }
      const auto text = reader.read(part, c.asked[i]);
      // Only the texts are compared, without their segments.
      EXPECT_EQ(text ? std::optional(text->text) : std::nullopt, shown.at(c.asked[i])) << c.why << ", " << c.asked[i];
    }
  }
}

}  // namespace
}  // namespace vq::office
