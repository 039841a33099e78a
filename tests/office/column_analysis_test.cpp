// Column, same-value and sheet-name findings of whole workbooks and CSV
// files, through the analysis.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "analysis_fixtures.h"

namespace vq::office {
namespace {

using detect::Category;
using records::Analysis;
using records::Detection;
using testing::analyse;
using testing::analyse_text;
using testing::describe_block;
using testing::expect_positions_hold;
using testing::row;
using testing::workbook;

// Passed as the format argument of the analysis: kExcel goes with the bytes made by workbook(),
// kCsv with plain text.
constexpr std::uint8_t kExcel = 1;
constexpr std::uint8_t kCsv = 4;

// The block whose text is `text`; fails the test when there is none.
std::uint32_t block_of(const Analysis& a, std::string_view text) {
  // Compares the whole text and stops at the first match, so a text that occurs in several blocks
  // gives the earliest one. Tests that need a later block count from a known one instead.
  const auto it = std::ranges::find(a.blocks, text, &records::Block::text);
  // EXPECT and not ASSERT, because a fatal assertion returns without a value and this function
  // returns one. On a miss the test is marked failed and goes on with block 0.
  EXPECT_NE(it, a.blocks.end()) << text;
  return it == a.blocks.end() ? 0 : it->index;
}

// The reason a column finding of a workbook carries. The header is quoted as typed in its cell,
// capitals and accents included, and the text must match to the character since tests compare
// whole strings. CSV reasons have no sheet part, so the CSV tests spell theirs out.
std::string column_reason(std::string_view header, std::string_view sheet = "Feuil1") {
  return "Colonne « " + std::string(header) + " » de l'onglet « " + std::string(sheet) + " »";
}

// The reason given to findings in sheet names. `n` is the one-based place of the sheet in the
// workbook: the second sheet gives « Onglet 2 ».
std::string sheet_note(int n) {
  return "Nom de l'onglet : s'il est retenu, l'onglet est renommé à l'export (« Onglet " + std::to_string(n) +
         " » en masquage, avec son pseudonyme en pseudonymisation)";
}

TEST(WorkbookColumns, ANameUnderItsHeaderBecomesAFinding) {
  // The header sits in row 2 under a title, so the analysis has to look past the first row to find
  // "Nom" and "Ville".
  const Analysis a = analyse(
      workbook({{"Feuil1", row(1, {"Liste des clients"}) + row(2, {"Nom", "Ville"}) + row(3, {"Garnier", "Paris"})}}),
      kExcel);
  expect_positions_hold(a);
  const std::uint32_t b = block_of(a, "Garnier");
  // Block indexes count from 0 but ids from 1, hence the + 1. In "-c1" the letter marks a column
  // finding and the number counts such findings: Garnier is c1, and Paris below is c2 although it
  // lies in another block. Ranges are half-open, so the 7 characters of Garnier give [0,7).
  EXPECT_EQ(describe_block(a, b), "b" + std::to_string(b + 1) + "-c1 Garnier [0,7) PERSONNE:garnier | " +
                                      column_reason("Nom") + "\n");
  EXPECT_EQ(describe_block(a, block_of(a, "Nom")), "") << "the header row is no finding";
  EXPECT_EQ(describe_block(a, block_of(a, "Liste des clients")), "") << "nor the title above it";
  EXPECT_EQ(describe_block(a, block_of(a, "Ville")), "");
  EXPECT_EQ(describe_block(a, block_of(a, "Paris")), "b" + std::to_string(block_of(a, "Paris") + 1) +
                                                         "-c2 Paris [0,5) LIEU:paris | " + column_reason("Ville") +
                                                         "\n");
}

// An id ending in "-1" is a detection the engine made itself; one ending in "-c1" was made from
// the column. Both cells here are fully covered by the engine's own detection, so both keep the
// plain id and no "-c" finding is added beside it.
TEST(WorkbookColumns, WhatTheEngineFoundInACellIsTickedAndRelabelled) {
  const Analysis a = analyse(
      workbook({{"Feuil1", row(1, {"Nom", "Date de naissance", "Adresse"}) +
                               row(2, {"Garnier", "12/03/1985", "12 rue des Roses"})}}),
      kExcel);
  const std::uint32_t date = block_of(a, "12/03/1985");
  // describe_block adds "(unticked)" after the key of a disabled detection; its absence here is
  // what shows that the date is ticked.
  EXPECT_EQ(describe_block(a, date), "b" + std::to_string(date + 1) + "-1 12/03/1985 [0,10) DATE:12031985 | " +
                                         column_reason("Date de naissance") + "\n")
      << "ticked, with the column's reason, and no second finding";
  const std::uint32_t address = block_of(a, "12 rue des Roses");
  EXPECT_EQ(describe_block(a, address), "b" + std::to_string(address + 1) +
                                            "-1 12 rue des Roses [0,16) ADRESSE:12ruedesroses | Numéro suivi d'un "
                                            "type de voie\n")
      << "a finding already ticked keeps its own reason";
}

// What the engine finds in "12 rue des Lilas, Lyon" leaves "Lyon" readable:
// the whole cell is taken in its place.
TEST(WorkbookColumns, PartlyFoundCellIsTakenWhole) {
  const Analysis a = analyse(workbook({{"Feuil1", row(1, {"Adresse"}) + row(2, {"12 rue des Lilas, Lyon"})}}), kExcel);
  const std::uint32_t b = block_of(a, "12 rue des Lilas, Lyon");
  // The range [0,22) takes in the comma and "Lyon", and the key is built from the whole cell:
  // 12ruedeslilaslyon. The id is "-c1" and no "-1" line remains, so the engine's shorter detection
  // has been removed and not merely overlapped.
  EXPECT_EQ(describe_block(a, b), "b" + std::to_string(b + 1) +
                                      "-c1 12 rue des Lilas, Lyon [0,22) ADRESSE:12ruedeslilaslyon | " +
                                      column_reason("Adresse") + "\n");
}

TEST(WorkbookColumns, SharedStringsAndNumbers) {
  // A cell with t="s" holds an index into the shared strings given to workbook() below: 0 is
  // "Nom", 1 "Téléphone", 2 "Garnier". A2 and A3 both point at 2. B2 and B3 have no type and hold
  // plain numbers, as a spreadsheet stores a telephone number typed without quotes.
  const std::string sheet =
      "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>"
      "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>2</v></c><c r=\"B2\"><v>612345678</v></c></row>"
      "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>2</v></c><c r=\"B3\"><v>612345679</v></c></row>";
  const Analysis a = analyse(workbook({{"Feuil1", sheet}}, {"Nom", "Téléphone", "Garnier"}), kExcel);
  expect_positions_hold(a);
  const std::uint32_t name = block_of(a, "Garnier");
  EXPECT_EQ(describe_block(a, name),
            "b" + std::to_string(name + 1) + "-c1 Garnier [0,7) PERSONNE:garnier | " + column_reason("Nom") + "\n")
      << "two cells showing one shared string give one finding";
  const std::uint32_t phone = block_of(a, "612345678");
  // The number cell has lost its leading zero. The text and the range keep the 9 digits shown,
  // while the key gets the zero back, 0612345678, so that it equals the key of the same number
  // written in full.
  EXPECT_EQ(describe_block(a, phone), "b" + std::to_string(phone + 1) + "-c2 612345678 [0,9) TELEPHONE:0612345678 | " +
                                          column_reason("Téléphone") + "\n");
}

// The reading hands its sensitive columns to the analysis that follows it;
// an analysis of a document read before finds them again. Both give the same
// findings: headers under a title, shared strings, numbers, two sheets.
TEST(WorkbookColumns, ColumnsOfTheReadingServeTheAnalysis) {
  // Shared strings and a number on the first sheet, and inline rows with the header under a title
  // on the second, so that one workbook goes through each way of finding a column.
  const std::string numbers =
      "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>"
      "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>2</v></c><c r=\"B2\"><v>612345678</v></c></row>";
  const std::vector<std::byte> bytes =
      workbook({{"Contacts", numbers},
                {"Clients", row(1, {"Liste"}) + row(2, {"Ville", "Nom"}) + row(3, {"Lyon", "Mercier"})}},
               {"Nom", "Téléphone", "Garnier"});
  const auto read = read_and_analyse_office_document(bytes, kExcel, {});
  // Fatal, because the lines below dereference `read`.
  ASSERT_TRUE(read.has_value()) << read.error();
  // Starts from the document alone, without the columns the reading had found. Comparing whole
  // analyses also catches a difference in ids, order or reasons.
  const Analysis again = analyse_read_office_document(read->document, kExcel, {});
  EXPECT_EQ(read->analysis, again);
  // Counts by the start of the reason. Findings spread from a column value begin with "Même
  // valeur" and so are left out of the count.
  const auto columns = std::ranges::count_if(read->analysis.detections, [](const Detection& d) {
    return d.reason.starts_with("Colonne");
  });
  EXPECT_EQ(columns, 4) << "Garnier, the telephone, Lyon, Mercier";
}

// The source is c1 on "Clients"; its copy on "Agenda" is numbered apart, as "-v1", takes the key
// of the source, and quotes the source's text and reason in its own. "RDV " is 4 characters, hence
// [4,11).
TEST(WorkbookColumns, ValueSpreadToAnotherSheet) {
  const Analysis a = analyse(workbook({{"Clients", row(1, {"Nom"}) + row(2, {"Garnier"})},
                                       {"Agenda", row(1, {"RDV Garnier 14h"}) + row(2, {"garnier"})}}),
                             kExcel);
  const std::uint32_t b = block_of(a, "RDV Garnier 14h");
  EXPECT_EQ(describe_block(a, b), "b" + std::to_string(b + 1) +
                                      "-v1 Garnier [4,11) PERSONNE:garnier | Même valeur que la cellule Garnier (" +
                                      column_reason("Nom", "Clients") + ")\n");
  // A single-word name does not spread to an occurrence in lower case, which could be an ordinary
  // word.
  EXPECT_EQ(describe_block(a, block_of(a, "garnier")), "");
}

// Sheet names are compared with the words of the persons found in the cells. The last three sheets
// have no rows, so what is found for them can come only from their names.
TEST(SheetNames, APersonsNameAsSheetName) {
  const Analysis a = analyse(
      workbook({{"Clients", row(1, {"Nom"}) + row(2, {"Lambert"}) + row(3, {"Jo"}) + row(4, {"Jean  Rossignol"})},
                {"Lambert", row(1, {"x"})},
                {"Jo", row(1, {"y"})},
                {"Paie 12/03/2021", ""},
                {"Madame Claire DUPUIS", ""},
                {"Suivi ROSSIGNOL", ""}}),
      kExcel);
  expect_positions_hold(a);
  // The sheet names are consecutive blocks in sheet order, so sheet k is block first + k - 1.
  // "Clients" occurs only as a sheet name and is a sure anchor; "Lambert" and "Jo" are also cell
  // texts, and block_of could return the cell.
  const std::uint32_t first = block_of(a, "Clients");
  EXPECT_EQ(a.blocks[first].label, "Noms des onglets");
  // Lambert is the second sheet: block first + 1, id b(first + 2), and "-o2" with the same 2 as in
  // the note.
  EXPECT_EQ(describe_block(a, first + 1),
            "b" + std::to_string(first + 2) + "-o2 Lambert [0,7) PERSONNE:lambert | " + sheet_note(2) + "\n");
  EXPECT_EQ(describe_block(a, first + 2), "") << "person words have three characters or more";
  EXPECT_EQ(describe_block(a, first + 3), "b" + std::to_string(first + 4) +
                                              "-1 12/03/2021 [5,15) DATE:12032021 (unticked) | " + sheet_note(4) + "\n")
      << "a finding already in a sheet name keeps its tick; only its reason changes";
  // "Madame " takes 7 characters and stays outside the range: [7,20) is "Claire DUPUIS" alone.
  EXPECT_EQ(describe_block(a, first + 4), "b" + std::to_string(first + 5) +
                                              "-1 Claire DUPUIS [7,20) PERSONNE:clairedupuis | " + sheet_note(5) +
                                              "\n");
  // The engine reads 'Jean  Rossignol' as a person itself now, and spreads
  // its surname into the sheet name before the sheet-name words are read.
  EXPECT_EQ(describe_block(a, first + 5), "b" + std::to_string(first + 6) +
                                              "-1 ROSSIGNOL [6,15) PERSONNE:jeanrossignol | " + sheet_note(6) + "\n")
      << "one word of a name of two, whatever its case";
}

// Every line of a CSV file is one block, blank lines included, and its fields share that block.
// Ranges therefore count from the start of the line and not of the field: in "Garnier;Lyon", Lyon
// is [8,12). The second number of each case is the zero-based line to describe, so block 1 appears
// as "b2".
TEST(CsvColumns, FieldsOfSensitiveColumns) {
  const struct {
    const char* text;
    std::uint32_t block;
    std::string expected;
    const char* why;
  } cases[] = {
      {"nom;ville\nGarnier;Lyon", 1,
       "b2-k1 Garnier [0,7) PERSONNE:garnier | Colonne « nom »\nb2-k2 Lyon [8,12) LIEU:lyon | Colonne « ville »\n",
       "one finding per field, numbered over the file"},
      {"nom;ville\n  Garnier ;Lyon", 1,
       "b2-k1 Garnier [2,9) PERSONNE:garnier | Colonne « nom »\nb2-k2 Lyon [11,15) LIEU:lyon | Colonne « ville »\n",
       "blanks around a field are left out of its range"},
      {"\n  \nNom\r\nGarnier", 3, "b4-k1 Garnier [0,7) PERSONNE:garnier | Colonne « Nom »\n",
       "leading blank lines are skipped"},
      {"nom;x\n\"Garnier\";1", 1, "b2-k1 Garnier [1,8) PERSONNE:garnier | Colonne « nom »\n",
       "a quoted field without its quotes"},
      {"nom;date de naissance\nGarnier;12/03/1985", 1,
       "b2-1 12/03/1985 [8,18) DATE:12031985 | Colonne « date de naissance »\n"
       "b2-k1 Garnier [0,7) PERSONNE:garnier | Colonne « nom »\n",
       "what the engine found in a field is ticked and relabelled"},
      {"adresse;ville\n12 rue des Lilas, Lyon;Paris", 1,
       "b2-k1 12 rue des Lilas, Lyon [0,22) ADRESSE:12ruedeslilaslyon | Colonne « adresse »\n"
       "b2-k2 Paris [23,28) LIEU:paris | Colonne « ville »\n",
       "a field the engine found only in part is taken whole"},
      {"a;b\nGarnier;Lyon", 1, "", "no recognised header"},
      {"", 0, "", "no line at all"},
  };
  // The sheet checks run for every case, the empty text included: a CSV file gives exactly one
  // sheet, named "Tableau", whether or not a header is recognised.
  for (const auto& c : cases) {
    const Analysis a = analyse_text(c.text, kCsv);
    expect_positions_hold(a);
    EXPECT_EQ(describe_block(a, c.block), c.expected) << c.why;
    // Fatal, since the next line reads the first sheet.
    ASSERT_EQ(a.sheets.size(), 1u) << c.why;
    EXPECT_EQ(a.sheets[0].name, "Tableau") << c.why;
  }
  const Analysis plain = analyse_text("a;b\nGarnier;Lyon", kCsv);
  // Two lines of two fields make four cells.
  EXPECT_EQ(plain.sheets[0].cells.size(), 4u) << "a file without header still gets its sheet view";
}

// A file long enough to be read in several batches on several threads: the
// column findings are numbered over the file in the lines' order, each in
// its own line, and what one replaces is gone.
TEST(CsvColumns, ManyLinesKeepTheirOrderNumbersAndReplacements) {
  std::string text = "nom;adresse;note\n";
  const int lines = 9000;
  // Three kinds of line take turns: a bare name, an address the engine finds only in part and the
  // column must replace, and a name with blanks around it. The header is block 0, so line i is
  // block i + 1.
  for (int i = 0; i < lines; ++i) {
    const std::string name = "Garnierzq" + std::to_string(i);
    if (i % 3 == 0) text += name + ";;x\n";
    if (i % 3 == 1) text += ";12 rue des Lilas, Lyon;x\n";
    if (i % 3 == 2) text += "  " + name + " ;;x\n";
  }
  const Analysis a = analyse_text(text, kCsv);
  expect_positions_hold(a);
  std::vector<std::vector<const Detection*>> by_block(a.blocks.size());
  // value() and at() throw if a detection has no block or one out of range, which fails the test
  // at once. The stored pointers stay valid because `a` is const and its detections are not moved.
  for (const Detection& d : a.detections) by_block.at(d.block.value()).push_back(&d);
  std::uint32_t numbered = 0;
  std::uint32_t last_block = 0;
  int names = 0;
  for (const Detection& d : a.detections) {
    const auto k = d.id.find("-k");
    if (k == std::string::npos) continue;
    ASSERT_TRUE(d.block);
    // `numbered` grows over the whole file and never restarts, so a batch that counted from 1
    // again, or was joined out of order, breaks the sequence here.
    EXPECT_EQ(d.id, "b" + std::to_string(*d.block + 1) + "-k" + std::to_string(++numbered));
    // Equal blocks are allowed, as one line may hold several column findings.
    EXPECT_GE(*d.block, last_block) << d.id;
    last_block = *d.block;
    const int line = static_cast<int>(*d.block) - 1;
    if (line % 3 != 1) {
      EXPECT_EQ(d.text, "Garnierzq" + std::to_string(line)) << d.id;
      ++names;
    }
    for (const Detection* other : by_block[*d.block]) {
      if (other == &d) continue;
      // Looks for a detection lying wholly inside a column finding of the same line, such as the
      // engine's address within "12 rue des Lilas, Lyon". Such a detection should have been
      // removed when the whole field was taken.
      EXPECT_FALSE(other->char_start.value >= d.char_start.value && other->char_end.value <= d.char_end.value)
          << other->id << " lies inside " << d.id;
    }
  }
  // Two lines in three hold a name: 9000 / 3 * 2 = 6000. Without this count, missing findings at
  // the end of the file would go unseen, since the loop checks only those present.
  EXPECT_EQ(names, lines / 3 * 2);
}

// Values spread to the other fields of their own line and to the other
// lines, and the person keys agree once the column findings exist.
TEST(CsvColumns, ValuesSpreadAndKeysAgree) {
  const Analysis a = analyse_text("nom;note\nGarnier;RDV Garnier\nJean Garnier;RDV Garnier 14h", kCsv);
  expect_positions_hold(a);
  // 'Jean Garnier' is a person the engine reads itself now: its surname is
  // spread to the other line before the column is read.
  EXPECT_EQ(describe_block(a, 1), "b2-1 Garnier [0,7) PERSONNE:jeangarnier | Même nom que « Jean Garnier »\n"
                                  "b2-2 Garnier [12,19) PERSONNE:jeangarnier | Même nom que « Jean Garnier »\n")
      << "the line's other field is another cell";
  EXPECT_EQ(describe_block(a, 2), "b3-1 Jean Garnier [0,12) PERSONNE:jeangarnier | Prénom suivi d'un nom\n"
                                  "b3-2 Garnier [17,24) PERSONNE:jeangarnier | Même nom que « Jean Garnier »\n");
}

}  // namespace
}  // namespace vq::office
