/*
 * Checks, from the bottom up, how a worksheet cell becomes the text a reader sees: parsing its
 * reference, recognising date formats, reading the style and workbook parts, formatting a number
 * or date, and collecting cells from XML events. The last tests join these with an index of text
 * segments, built from hand-made parts, to show what each cell type displays. Most tests are
 * tables of cases that are compared one by one without stopping at a failure.
 */
#include "vq/office/cell_values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "package_fixtures.h"

namespace vq::office {
namespace {

using testing::FixtureEntry;

// Gives the parts straight to the reading functions, without zipping them and opening an archive.
std::vector<PackageEntry> entries_of(const std::vector<FixtureEntry>& fixtures) {
  std::vector<PackageEntry> entries;
  for (const FixtureEntry& fixture : fixtures) entries.push_back({fixture.name, testing::bytes_of(fixture.data)});
  return entries;
}

TEST(CellValues, ParseCellReference) {
  using Position = std::optional<std::pair<std::uint32_t, std::uint32_t>>;
  // The pair is row, then column, both counted from 1. Letters count in base 26 with A = 1: XFD is
  // 24 × 676 + 6 × 26 + 4 = 16384. Seven Zs make 8353082582, beyond the 4294967295 that 32 bits
  // hold. A single plus sign before the row is accepted, a dollar sign is not.
  const struct {
    const char* reference;
    Position position;
  } cases[] = {
      {"b3", std::pair{3u, 2u}},
      {"XFD1048576", std::pair{1048576u, 16384u}},
      {"A01", std::pair{1u, 1u}},
      {"A+1", std::pair{1u, 1u}},
      {"AA4294967295", std::pair{4294967295u, 27u}},
      {"A-1", std::nullopt},
      {"$A$1", std::nullopt},
      {"A", std::nullopt},
      {"12", std::nullopt},
      {"A0", std::nullopt},
      {"R1C1", std::nullopt},
      {"", std::nullopt},
      {"A4294967296", std::nullopt},       // the row passes 32 bits
      {"ZZZZZZZ1", std::nullopt},          // the column passes 32 bits
      {"A+", std::nullopt},
      {"A++1", std::nullopt},
      {"A000000000000000000000001", std::pair{1u, 1u}},  // zeros in front count for nothing
      {"A 1", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_cell_reference(c.reference), c.position) << c.reference;
}

TEST(CellValues, IsDateFormat) {
  // Letters count in either case, but not inside brackets or quotes: the d of [Red] and the d and
  // y of "days" make no date, while the d after [$-40C] does.
  const struct {
    const char* code;
    bool date;
  } cases[] = {
      {"dd/mm/yyyy", true},
      {"hh:mm", true},
      {"mm:ss", true},
      {"[$-40C]d mmmm yyyy", true},
      {"DD/MM/YYYY", true},
      {"0.00%", false},
      {"#,##0.00 [$\u20ac-40C]", false},
      {"[Red]0.00", false},
      {"General", false},
      {"0 \"days\"", false},  // the quoted word is no format
      {"mm", false},           // months alone could be minutes: no d, y, h: or m:s
  };
  for (const auto& c : cases) EXPECT_EQ(is_date_format(c.code), c.date) << c.code;
}

TEST(CellValues, ReadNumberFormats) {
  // One flag per xf of cellXfs, in order: format 0 is no date, 14 is a built-in one, 164 is one
  // through its code above, and a missing or unreadable number gives false.
  const std::string styles =
      "<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy\"/></numFmts>"
      "<cellStyleXfs><xf numFmtId=\"14\"/></cellStyleXfs>"
      "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/><xf/><xf numFmtId=\"x\"/>"
      "</cellXfs></styleSheet>";
  EXPECT_EQ(read_number_formats(entries_of({{"xl/styles.xml", styles}})).flags,
            (std::vector<bool>{false, true, true, false, false}))
      << "cellStyleXfs are not cell styles";

  // A code given in the file takes precedence over the built-in meaning: 14 becomes a plain number
  // here, while 47, not redefined, stays a time format.
  const std::string redefined =
      "<styleSheet><numFmts><numFmt numFmtId=\"14\" formatCode=\"0.00\"/></numFmts>"
      "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"47\"/></cellXfs></styleSheet>";
  EXPECT_EQ(read_number_formats(entries_of({{"xl/styles.xml", redefined}})).flags,
            (std::vector<bool>{false, false, true}));

  // Without a style or workbook part the defaults stand.
  EXPECT_EQ(read_number_formats({}), DateStyles{});
  // Cuts six characters into the third xf, at "<xf nu", so only the two complete ones before it
  // leave a flag.
  const std::string cut = styles.substr(0, styles.find("<xf numFmtId=\"164\"") + 6);
  EXPECT_EQ(read_number_formats(entries_of({{"xl/styles.xml", cut}})).flags, (std::vector<bool>{false, true}))
      << "a style part cut short keeps what was read";

  // The flag is read with or without a namespace prefix, and both "1" and "true" set it; a
  // workbookPr that follows sheets is ignored.
  const struct {
    const char* workbook;
    bool date1904;
  } days[] = {
      {"<workbook><workbookPr date1904=\"1\"/><sheets/></workbook>", true},
      {"<x:workbook><x:workbookPr x:date1904=\"true\"/></x:workbook>", true},
      {"<workbook><workbookPr date1904=\"0\"/></workbook>", false},
      {"<workbook><workbookPr defaultThemeVersion=\"1\"/></workbook>", false},
      {"<workbook><sheets/><workbookPr date1904=\"1\"/></workbook>", false},  // out of place
  };
  for (const auto& c : days) {
    EXPECT_EQ(read_number_formats(entries_of({{"xl/workbook.xml", c.workbook}})).date1904, c.date1904) << c.workbook;
  }
}

TEST(CellValues, FormatCellValue) {
  // Style 0 shows numbers and style 1 dates; the second set differs only in counting days from
  // 1904.
  const DateStyles styles{{false, true}, false};
  const DateStyles styles1904{{false, true}, true};
  // Day 0 is 30 December 1899, so 1 gives 31/12/1899 and 60 gives 28/02/1900. The 1904 count lags
  // by 1462 days: 29656 + 1462 = 31118, which is 12/03/1985. A day past 31/12/9999 or below zero
  // is shown as written. A fraction adds the time, and a fraction alone shows only the time. Plain
  // numbers keep at most ten decimals, use a comma, and lose trailing zeros and the sign of a
  // zero.
  const struct {
    const char* value;
    std::uint64_t style;
    const char* type;
    const DateStyles& date_styles;
    const char* shown;
  } cases[] = {
      {"44927", 1, "", styles, "01/01/2023"},
      {"44927", 0, "", styles, "44927"},
      {"44927", 7, "", styles, "44927"},  // beyond the style list
      {"1", 1, "", styles, "31/12/1899"},
      {"60", 1, "", styles, "28/02/1900"},
      {"61", 1, "", styles, "01/03/1900"},
      {"25569", 1, "", styles, "01/01/1970"},
      {"2958465", 1, "", styles, "31/12/9999"},
      {"45658.5", 1, "", styles, "01/01/2025 12:00"},
      {"0.75", 1, "", styles, "18:00"},
      {"0", 1, "", styles, ""},
      {"45658.99999999", 1, "", styles, "01/01/2025"},  // rounds to a whole day: the date alone
      {"45658.000347", 1, "", styles, "01/01/2025 00:00"},  // 30 s: seconds are dropped, not rounded
      {"2958466", 1, "", styles, "2958466"},
      {"-1", 1, "", styles, "-1"},
      {"abc", 1, "", styles, "abc"},
      {"29656", 1, "", styles1904, "12/03/1985"},
      {"2957003", 1, "", styles1904, "31/12/9999"},
      {"2957004", 1, "", styles1904, "2957004"},
      {"1985-03-12", 0, "d", styles, "12/03/1985"},
      {"1985-03-12T00:00:00", 0, "d", styles, "12/03/1985"},
      {"2025-01-01T12:00:00.000Z", 0, "d", styles, "01/01/2025 12:00"},
      {"1985-02-30", 0, "d", styles, "1985-02-30"},  // no such day: shown as written
      {"1985-03-12", 0, "d", styles1904, "12/03/1985"},
      {"1900-01-01", 0, "d", styles1904, "01/01/1900"},  // before the day zero of its workbook
      {" 12.50 ", 0, "", styles, "12,5"},
      {"1234567890123456789", 0, "", styles, "1234567890123456768"},
      {"0.3333333333333333", 0, "", styles, "0,3333333333"},
      {"1.0", 0, "", styles, "1"},
      {"1e3", 0, "", styles, "1000"},
      {"0042", 0, "", styles, "42"},
      {"-0", 0, "", styles, "0"},
      {"+7", 0, "", styles, "7"},
      {"3.14159", 0, "", styles, "3,14159"},
      {"-2.5", 0, "", styles, "-2,5"},
      {"0.00000000001", 0, "", styles, "0"},
      {"-0.00000000001", 0, "", styles, "0"},
      {"1e15", 0, "", styles, "1000000000000000"},
      {".5", 0, "", styles, "0,5"},
      {"1e-400", 0, "", styles, "0"},
      {"1e400", 0, "", styles, "1e400"},  // overflows a double: no number
      {"inf", 0, "", styles, "inf"},
      {"nan", 0, "", styles, "nan"},
      {"0x10", 0, "", styles, "0x10"},
      {"1e400", 1, "", styles, "1e400"},
      {"N/A", 0, "", styles, "N/A"},
      {"", 0, "", styles, ""},
  };
  for (const auto& c : cases) {
    // A new cell for each case, so members not set here keep their defaults.
    CellElement cell;
    cell.value = c.value;
    cell.style = c.style;
    cell.cell_type = c.type;
    EXPECT_EQ(format_cell_value(cell, c.date_styles), c.shown)
        << c.value << " style " << c.style << (c.date_styles.date1904 ? " 1904" : "");
  }
}

TEST(CellValues, ParseSheetCells) {
  // The positions expected below count events from 0: a self-closing tag is one event, and so is a
  // comment. A1 is event 2, the two cells left out take events 3 to 12, and B3 opens at 13.
  const std::vector<XmlEvent> events = parse_xml_events(
      "<sheetData><row><c r=\"A1\"/><c><v>1</v></c><c r=\"$B$2\"><v>2</v></c>"
      "<x:c r=\"B3\" t=\"s\" s=\"+4\"><x:f>A1</x:f><x:v>1<!-- cut -->2</x:v></x:c>"
      "<c r=\"C3\" s=\"99999999999999999999\"><v/><f/></c><c r=\"D3\"><is><t>x</t></is></c></row></sheetData>");
  const std::vector<CellElement> cells = parse_sheet_cells(events);
  ASSERT_EQ(cells.size(), 4u) << "cells without a reference, or with $B$2, are left out";
  // The members are, in order, value event, reference, type, value, style, the cell's own event,
  // row, column and whether it holds a formula.
  EXPECT_EQ(cells[0], (CellElement{std::nullopt, "A1", "", "", 0, 2, 1, 1, false}));
  // The prefix x: makes no difference, and the style "+4" reads as 4. The first text of the value
  // is event 18, the comment 19 and the second text 20.
  EXPECT_EQ(cells[1], (CellElement{18, "B3", "s", "12", 4, 13, 3, 2, true}))
      << "a value cut by a comment is joined; value_event is its first text";
  EXPECT_EQ(events[18].content(), "1");
  // An empty f element still marks the cell as a formula, and an empty v leaves it without a value
  // event.
  EXPECT_EQ(cells[2], (CellElement{std::nullopt, "C3", "", "", 0, 23, 3, 3, true})) << "a style too large reads 0";
  EXPECT_EQ(cells[3].value, "") << "an inline string is no value";
}

// A cell's r, t and s are each its first attribute of that qualified or
// local name, with references resolved, in any order.
TEST(CellValues, CellAttributes) {
  struct Case {
    const char* tag;
    const char* reference;  // nullptr: the cell is left out
    const char* type;
    std::uint64_t style;
  } cases[] = {
      {"<c t=\"s\" s=\"2\" r=\"B2\"/>", "B2", "s", 2},
      {"<c x:r=\"C3\" x:t=\"n\" x:s=\"1\"/>", "C3", "n", 1},
      {"<c r=\"A1\" r=\"B2\" t=\"s\" t=\"str\"/>", "A1", "s", 0},
      {"<c r=\"A&#49;\" s=\"&#51;\"/>", "A1", "", 3},
      {"<c rr=\"A1\" tt=\"s\" r=\"E5\" ss=\"4\"/>", "E5", "", 0},
      {"<c r=\"&nbsp;\" r=\"B2\"/>", nullptr, "", 0},  // the first r cannot be read: no reference
      {"<c r=\"F6\" s=\"&nbsp;\" s=\"5\"/>", "F6", "", 0},
  };
  for (const Case& c : cases) {
    const std::string sheet = std::string("<sheetData><row>") + c.tag + "</row></sheetData>";
    const std::vector<XmlEvent> events = parse_xml_events(sheet);
    const std::vector<CellElement> cells = parse_sheet_cells(events);
    if (c.reference == nullptr) {
      EXPECT_TRUE(cells.empty()) << c.tag;
      // There is no first cell to compare in this case.
      continue;
    }
    ASSERT_EQ(cells.size(), 1u) << c.tag;
    EXPECT_EQ(cells[0].reference, c.reference) << c.tag;
    EXPECT_EQ(cells[0].cell_type, c.type) << c.tag;
    EXPECT_EQ(cells[0].style, c.style) << c.tag;
  }
}

// Holds two parts, their segments and the index built over them, made anew for each test. A test
// that adds segments has to build the index again before it asks for a cell.
class CellDisplay : public ::testing::Test {
 protected:
  CellDisplay() {
    // parts_[0] is the shared-string table, parts_[1] the worksheet.
    parts_ = {{"xl/sharedStrings.xml", {}}, {"xl/worksheets/sheet1.xml", {}}};
    // Segments are numbered in the order added, from 0 to 4, and the cases below expect these
    // numbers: "Jean" is 2 and "=Dupont" is 3.
    add_segment(0, "Garnier").shared_index = 0;
    add_segment(0, "  ").shared_index = 1;
    add_segment(1, "Jean").cell = "C1";  // an inline string
    add_segment(1, "=Dupont").cell = "D1";  // a formula's text result
    add_segment(1, "Perdu").shared_index = 2;  // not in the shared-string part
    // Built last, once every segment has its shared index or cell address, since the index finds
    // segments by them.
    index_ = build_segment_index(parts_, segments_);
  }

  // The reference returned is good only until the next segment is added, which may move the
  // vector's elements; callers use it at once to set the key.
  TextSegment& add_segment(std::uint32_t part, std::string text) {
    TextSegment& segment = segments_.emplace_back();
    segment.part = part;
    segment.pieces.push_back({TextPiece::Kind::Run, 0, std::move(text)});
    return segment;
  }

  // Displays a cell of the worksheet, part 1, with default styles, so numbers are never taken for
  // dates.
  std::optional<CellText> shown(const char* reference, const char* type, const char* value) const {
    CellElement cell;
    cell.reference = reference;
    cell.cell_type = type;
    cell.value = value;
    return cell_display_text(cell, 1, index_, segments_, DateStyles{});
  }

  std::vector<XmlPart> parts_;
  std::vector<TextSegment> segments_;
  SegmentIndex index_;
};

TEST_F(CellDisplay, ShowsWhatEachTypeHolds) {
  // The second member of an expected CellText is the segment's number. A text result at D1 finds
  // its segment, while D2 has none and shows its value as written, blanks included. Item 2 exists
  // only on a worksheet segment, so a shared-string cell does not find it. A value that is blank,
  // or whose shared item is blank, displays nothing.
  const struct {
    const char* reference;
    const char* type;
    const char* value;
    std::optional<CellText> shown;
  } cases[] = {
      {"A1", "s", "0", CellText{"Garnier", 0}},
      {"A1", "s", " +0 ", CellText{"Garnier", 0}},
      {"A1", "s", "1", std::nullopt},  // its segment is blank
      {"A1", "s", "2", std::nullopt},  // item 2 has no segment in the shared-string part
      {"A1", "s", "7", std::nullopt},
      {"A1", "s", "-1", std::nullopt},
      {"C1", "inlineStr", "", CellText{"Jean", 2}},
      {"C2", "inlineStr", "", std::nullopt},
      {"D1", "str", "=Dupont", CellText{"=Dupont", 3}},
      {"D2", "str", " Jean ", CellText{" Jean ", std::nullopt}},
      {"D3", "e", "#DIV/0!", CellText{"#DIV/0!", std::nullopt}},
      {"E1", "b", "1", CellText{"VRAI", std::nullopt}},
      {"E1", "b", " 1 ", CellText{"VRAI", std::nullopt}},
      {"E1", "b", "0", CellText{"FAUX", std::nullopt}},
      {"E1", "b", "true", CellText{"FAUX", std::nullopt}},
      {"E1", "b", "", CellText{"FAUX", std::nullopt}},
      {"F1", "", "12.5", CellText{"12,5", std::nullopt}},
      {"F1", "n", " ", std::nullopt},
      {"F1", "str", "  ", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shown(c.reference, c.type, c.value), c.shown) << c.reference << " " << c.type << " '" << c.value << "'";
  }
}

TEST_F(CellDisplay, LaterSegmentOfOneKeyWins) {
  // Shared item 0 now has two segments, 0 ("Garnier") and 5 ("Lambert"), and the index keeps the
  // later one.
  add_segment(0, "Lambert").shared_index = 0;
  index_ = build_segment_index(parts_, segments_);
  EXPECT_EQ(shown("A1", "s", "0"), (CellText{"Lambert", 5}));
  // The lookup of a cell's string on its own has to pick the same segment as the full display.
  EXPECT_EQ(cell_string_text(CellElement{std::nullopt, "A1", "s", "0", 0, 0, 1, 1, false}, 1, index_, segments_),
            (SegmentText{"Lambert", 5}));
}

}  // namespace
}  // namespace vq::office
