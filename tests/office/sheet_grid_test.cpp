/*
 * Checks the grids of cells read from CSV text and from Excel packages: which cells are kept, at
 * which row and column, and which text block each one points to. The CSV tests go through the
 * document's blocks and the detected separator; the Excel tests build small packages in memory and
 * read them with workbook_sheets or sheet_cells. Both kinds share the row window, the limit of 60
 * columns, and the totals that tell how much lies outside them. Rows and columns count from 1,
 * blocks and sheet numbers from 0.
 */
#include "vq/office/sheet_grid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "package_fixtures.h"
#include "vq/office/csv_fields.h"

namespace vq::office {
namespace {

using records::Cell;
using testing::bytes_of;
using testing::WorkbookFixture;

// A cell of a CSV sheet: its line's block and where its field stands in the line.
Cell csv_cell(std::uint32_t row, std::uint32_t col, std::string text, std::uint32_t block, std::size_t start,
              std::size_t end) {
  return Cell{row, col, std::move(text), block, records::CharIndex{start}, records::CharIndex{end}};
}

// Reads the text as a CSV document and builds its grid; without a window, csv_sheet gets no value
// and falls back on its default of 1000 rows.
records::Sheet csv_of(const std::string& text, std::optional<RowWindow> window = std::nullopt) {
  const auto document = open_office_document(bytes_of(text), kCsvKind);
  const std::vector<records::Block> lines = document_blocks(*document);
  return csv_sheet(lines, detect_csv_separator(lines), window);
}

TEST(CsvSheet, CellsKeepTheirCharactersAndPlaces) {
  // On the last line the quote opens at 8, so the name starts at 9 and ends before the closing
  // quote at 16. Places count characters, not bytes: the accented capital is two bytes in UTF-8
  // but moves what follows by one.
  const records::Sheet sheet = csv_of("Nom;;Ville\n\n  \n\u00c9mile; ;\"O\"\"Neil\" ;x\n");
  EXPECT_EQ(sheet.name, "Tableau");
  EXPECT_FALSE(sheet.hidden);
  const std::vector<Cell> expected = {
      csv_cell(1, 1, "Nom", 0u, 0u, 3u),
      csv_cell(1, 3, "Ville", 0u, 5u, 10u),  // a blank field still counts for the column
      csv_cell(4, 1, "\u00c9mile", 3u, 0u, 5u),  // blank lines count for the row
      csv_cell(4, 3, "O\"\"Neil", 3u, 9u, 16u),  // start after the opening quote, the doubled quote kept
      csv_cell(4, 4, "x", 3u, 19u, 20u),
  };
  EXPECT_EQ(sheet.cells, expected);
  EXPECT_EQ(sheet.rows, 4u);
  EXPECT_EQ(sheet.cols, 4u);
  EXPECT_EQ(sheet.total_rows, 4u) << "the last, empty line does not count";
  EXPECT_FALSE(sheet.truncated);
}

TEST(CsvSheet, AFieldOverSeveralLinesIsOneCell) {
  // The quoted field starts at 6. Its 11 characters, the CRLF counted as two, and the 6 of the
  // second line bring its end to 25. The whole record is block 1, so the next record is block 2
  // and row 3.
  const records::Sheet sheet = csv_of("Nom;Adresse;Ville\r\nJean;\"12 rue Vert\r\nB\u00e2t. B\";Paris\r\nPaul;x;Lyon\r\n");
  const std::vector<Cell> expected = {
      csv_cell(1, 1, "Nom", 0u, 0u, 3u),
      csv_cell(1, 2, "Adresse", 0u, 4u, 11u),
      csv_cell(1, 3, "Ville", 0u, 12u, 17u),
      csv_cell(2, 1, "Jean", 1u, 0u, 4u),
      csv_cell(2, 2, "12 rue Vert\r\nB\u00e2t. B", 1u, 6u, 25u),
      csv_cell(2, 3, "Paris", 1u, 27u, 32u),
      csv_cell(3, 1, "Paul", 2u, 0u, 4u),  // the row of the next record, not of the next line
      csv_cell(3, 2, "x", 2u, 5u, 6u),
      csv_cell(3, 3, "Lyon", 2u, 7u, 11u),
  };
  EXPECT_EQ(sheet.cells, expected);
  EXPECT_EQ(sheet.total_rows, 3u);
}

TEST(CsvSheet, WindowsAndColumnLimit) {
  std::string text;
  // Two cells a line: the default window of 1000 rows gives 2000 cells, and the count of 1200
  // still covers the whole file.
  for (int i = 1; i <= 1200; ++i) text += "ligne " + std::to_string(i) + ";x\n";
  const records::Sheet first = csv_of(text);
  EXPECT_EQ(first.cells.size(), 2000u);
  EXPECT_EQ(first.rows, 1000u);
  EXPECT_TRUE(first.truncated);
  EXPECT_EQ(first.total_rows, 1200u);

  // Both ends of the asked rows are included, and an end past the last row is cut to what exists:
  // rows 1001 to 1200, two cells each, make 400.
  const auto rest = sheet_cells(bytes_of(text), 7, 1001, 2000, kCsvKind);
  ASSERT_TRUE(rest.has_value()) << rest.error();
  ASSERT_EQ(rest->size(), 400u) << "the sheet number plays no part for a CSV file";
  EXPECT_EQ(rest->front(), csv_cell(1001, 1, "ligne 1001", 1000u, 0u, 10u));
  EXPECT_EQ(rest->back().row, 1200u);

  std::string wide;
  // One line of 61 fields, one more than a grid keeps. The last field is dropped, cols gives the
  // width kept, and truncated tells that something is missing.
  for (int i = 1; i <= 61; ++i) wide += (i > 1 ? ";" : "") + std::to_string(i);
  const records::Sheet sixty = csv_of(wide);
  EXPECT_EQ(sixty.cells.size(), 60u);
  EXPECT_EQ(sixty.cells.back().text, "60");
  EXPECT_EQ(sixty.cols, 60u);
  EXPECT_TRUE(sixty.truncated);

  // A window whose last row comes before its first holds no cell, but it is no error and the rows
  // are still counted.
  const records::Sheet upside_down = csv_of("a\nb\n", RowWindow{2, 1});
  EXPECT_TRUE(upside_down.cells.empty());
  EXPECT_TRUE(upside_down.truncated);
  EXPECT_EQ(upside_down.total_rows, 2u);
}

TEST(SheetCells, ACsvFileStartingWithPK) {
  // A key column named PK: the bytes begin like a ZIP archive.
  const auto cells = sheet_cells(bytes_of("PK;Nom\n1;Garnier\n"), 0, 1, 1000, kCsvKind);
  ASSERT_TRUE(cells.has_value()) << cells.error();
  EXPECT_EQ(cells->size(), 4u);
  EXPECT_EQ(cells->back(), csv_cell(2, 2, "Garnier", 1u, 2u, 9u));
}

// A cell of type "s": its value is not text but a position, from 0, in the shared strings.
std::string shared(std::string_view cell, int item) {
  return "<c r=\"" + std::string(cell) + "\" t=\"s\"><v>" + std::to_string(item) + "</v></c>";
}

// A two-sheet workbook that packs one cell of each sort into its first sheet, so that one reading
// covers them together.
class WorkbookGrid : public ::testing::Test {
 protected:
  // The cells with an edge: A2 has blanks around its boolean; B2 and C2 hold the same number under
  // different headers; E2 points to shared string 9 when there are two; BI is column 2 * 26 + 9 =
  // 61, one past the limit; A5 holds just a blank.
  WorkbookGrid()
      : bytes_(testing::workbook_package({
            .sheets = {shared("A1", 0) + shared("B1", 1) + "<c r=\"A2\" t=\"b\"><v> 1 </v></c>"
                       "<c r=\"B2\"><v>612345678</v></c><c r=\"C2\"><v>612345678</v></c>"
                       "<c r=\"D2\" t=\"e\"><v>#N/A</v></c><c r=\"E2\" t=\"s\"><v>9</v></c>"
                       "<c r=\"F2\" t=\"inlineStr\"><is><t>Jean</t></is></c><c r=\"BI9\"><v>61</v></c>"
                       "<c r=\"A4\" t=\"str\"><f>B1</f><v>Portable</v></c><c r=\"A5\"><v> </v></c>",
                       "<c r=\"A1\"><v>1</v></c>"},
            .shared = {"Actif", "Portable"},
        })) {}

  std::vector<std::byte> bytes_;
};

TEST_F(WorkbookGrid, CellsAndTheirBlocks) {
  const auto document = open_office_document(bytes_, kExcelKind);
  ASSERT_TRUE(document.has_value()) << document.error();
  const std::vector<records::Sheet> sheets = workbook_sheets(*document->package());
  ASSERT_EQ(sheets.size(), 2u);
  const records::Sheet& sheet = sheets[0];
  // Blocks: 0 and 1 the shared strings, 2 the inline string, 3 the formula
  // text, 4 the telephone of the sensitive column B.
  const std::vector<Cell> expected = {
      {1, 1, "Actif", 0u, std::nullopt, std::nullopt},
      {1, 2, "Portable", 1u, std::nullopt, std::nullopt},
      {2, 1, "VRAI", std::nullopt, std::nullopt, std::nullopt},
      {2, 2, "612345678", 4u, std::nullopt, std::nullopt},
      {2, 3, "612345678", std::nullopt, std::nullopt, std::nullopt},  // no sensitive column: formatted here
      {2, 4, "#N/A", std::nullopt, std::nullopt, std::nullopt},
      {2, 6, "Jean", 2u, std::nullopt, std::nullopt},
      {4, 1, "Portable", 3u, std::nullopt, std::nullopt},
  };
  EXPECT_EQ(sheet.cells, expected);
  EXPECT_EQ(sheet.cols, 6u);
  // The last row with a kept cell; the blank A5 does not raise it to 5.
  EXPECT_EQ(sheet.rows, 4u);
  EXPECT_EQ(sheet.total_rows, 9u) << "the cell of column 61 on row 9 counts";
  EXPECT_TRUE(sheet.truncated) << "column 61 is not kept";
  EXPECT_EQ(sheets[1].cells, (std::vector<Cell>{{1, 1, "1", std::nullopt, std::nullopt, std::nullopt}}));
}

TEST_F(WorkbookGrid, SheetCellsOfOneSheet) {
  const auto second = sheet_cells(bytes_, 1, 1, 1000, kExcelKind);
  ASSERT_TRUE(second.has_value()) << second.error();
  EXPECT_EQ(second->size(), 1u);

  // Row 2 alone: its six cells without E2, whose shared string does not exist.
  const auto rows = sheet_cells(bytes_, 0, 2, 2, kExcelKind);
  ASSERT_TRUE(rows.has_value()) << rows.error();
  EXPECT_EQ(rows->size(), 5u);

  // An upside-down range gives an empty list, while a sheet number past the end, as on the next
  // line, gives an error: the two sheets are 0 and 1.
  EXPECT_TRUE(sheet_cells(bytes_, 0, 3, 2, kExcelKind)->empty());
  EXPECT_EQ(sheet_cells(bytes_, 2, 1, 1000, kExcelKind).error(), "Onglet introuvable");
  EXPECT_EQ(sheet_cells(bytes_of("Nom;x"), 0, 1, 1000, kExcelKind).error(),
            "Ce fichier n'est pas un document Office valide (archive illisible). S'il est prot\u00e9g\u00e9 par un "
            "mot de passe, retirez la protection puis r\u00e9essayez.");

  const auto document = open_office_document(bytes_, kExcelKind);
  // The list keeps its length and names, so a sheet's number stays its place in the list even when
  // its cells are not read.
  const auto requested = workbook_sheets(*document->package(), SheetRequest{1, kDefaultRows});
  EXPECT_TRUE(requested[0].cells.empty()) << "only the requested sheet is read";
  EXPECT_EQ(requested[0].name, "Feuil1");
  EXPECT_EQ(requested[1].cells.size(), 1u);
}

// Below the window, rows count only where a cell shows something, in
// whatever order the rows come.
TEST(WorkbookGridSheets, RowsBelowTheWindowCountWhereACellShows) {
  // A cell that is present in the XML but shows nothing.
  const auto blank = [](std::string_view cell) { return "<c r=\"" + std::string(cell) + "\"><v> </v></c>"; };
  const auto number = [](std::string_view cell) { return "<c r=\"" + std::string(cell) + "\"><v>7</v></c>"; };
  const struct {
    const char* why;
    std::string cells;
    std::uint32_t total_rows;
    bool truncated;
  } cases[] = {
      {"a blank cell below the window", number("A1") + blank("A5"), 1, false},
      {"a shown cell after a blank one on the same row", number("A1") + blank("A5") + number("B5"), 5, true},
      {"a blank row after a shown one", number("A1") + number("A5") + blank("A9"), 5, true},
      {"a shown row after a blank one", number("A1") + number("A5") + blank("A8") + number("B9"), 9, true},
      {"rows out of order", number("A9") + number("A5") + blank("A12") + number("A1"), 9, true},
  };
  for (const auto& c : cases) {
    const auto document = open_office_document(testing::workbook_package({.sheets = {c.cells}}), kExcelKind);
    ASSERT_TRUE(document.has_value()) << c.why << ": " << document.error();
    // The window is rows 1 and 2, so A1 is the one cell kept in each case. A later row raises the
    // total only through a shown cell: with A5 shown, A8 blank and B9 shown, the total is 9; with
    // A9 blank instead, it stays 5.
    const auto sheets = workbook_sheets(*document->package(), SheetRequest{0, RowWindow{1, 2}});
    EXPECT_EQ(sheets[0].total_rows, c.total_rows) << c.why;
    EXPECT_EQ(sheets[0].truncated, c.truncated) << c.why;
    EXPECT_EQ(sheets[0].cells.size(), 1u) << c.why;
  }
}

TEST(WorkbookGridSheets, HiddenSheetAndSheetWithoutPart) {
  // The second sheet refers to rId7, for which the relationships below have no entry. It must stay
  // in the list under its name, empty and not truncated.
  const std::string workbook =
      "<workbook xmlns:r=\"r\"><sheets><sheet name=\"Cach\u00e9e\" state=\"hidden\" r:id=\"rId1\"/>"
      "<sheet name=\"Perdue\" r:id=\"rId7\"/></sheets></workbook>";
  // The sheet's cell stands directly in sheetData, without a row element: its place comes from its
  // own "A1".
  const auto document = open_office_document(
      testing::zip_package({{"xl/workbook.xml", workbook},
                            {"xl/_rels/workbook.xml.rels",
                             "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/>"
                             "</Relationships>"},
                            {"xl/worksheets/sheet1.xml", "<worksheet><sheetData><c r=\"A1\"><v>5</v></c>"
                                                         "</sheetData></worksheet>"}}),
      kExcelKind);
  ASSERT_TRUE(document.has_value()) << document.error();
  const auto sheets = workbook_sheets(*document->package());
  ASSERT_EQ(sheets.size(), 2u);
  EXPECT_TRUE(sheets[0].hidden);
  EXPECT_EQ(sheets[0].cells.size(), 1u) << "a hidden sheet is read like any other";
  EXPECT_EQ(sheets[1], (records::Sheet{"Perdue", false, 0, 0, {}, false, 0}));
}

}  // namespace
}  // namespace vq::office
