/*
 * Checks the conversion of other spreadsheet formats into an .xlsx package, and the rule that
 * turns typed French text into cell values. Most tests fill a fake workbook source in memory,
 * convert it, reopen the result with the ordinary document reader and compare the XML of single
 * entries. The failure test also feeds raw bytes through the public conversion, which has to
 * choose a reader itself. The last table needs no package and calls the text rule directly.
 */
#include "vq/office/spreadsheet_conversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "package_fixtures.h"
#include "vq/office/office_document.h"
#include "workbook/workbook_source.h"

namespace vq::office {
namespace {

using testing::bytes_of;

std::string text_of(const std::vector<std::byte>& data) {
  return {reinterpret_cast<const char*>(data.data()), data.size()};
}

// The entries of a converted package by name, checked to be in the
// package's fixed order.
std::vector<PackageEntry> entries_of(const std::vector<std::byte>& package) {
  // Uses the ordinary reader, so each test that calls this also shows that the converted package
  // can be opened as an Excel document.
  auto document = open_office_document(package, kExcelKind);
  // The streamed message is evaluated only when the check fails, so error() is not called on a
  // document that opened.
  EXPECT_TRUE(document) << document.error();
  // A fatal assertion cannot be used in a function that returns a value, so the failure is
  // recorded above and an empty list returned.
  if (!document) return {};
  return document->package()->entries;
}

std::string entry(const std::vector<PackageEntry>& entries, std::string_view name) {
  for (const PackageEntry& e : entries) {
    if (e.name == name) return text_of(e.data);
  }
  // Records the failure and carries on with an empty string, so a missing entry is named in the
  // output beside the comparison that then fails.
  ADD_FAILURE() << "no entry " << name;
  return {};
}

// The sheetData of a sheet part.
std::string sheet_data(const std::string& part) {
  const std::size_t start = part.find("<sheetData>");
  const std::size_t end = part.find("</sheetData>");
  // The question mark keeps a malformed part from matching an expected text and puts the whole
  // part into the failure message.
  if (start == std::string::npos || end == std::string::npos) return "?" + part;
  // 11 is the length of the opening tag, so the result holds only the rows between the two tags.
  return part.substr(start + 11, end - start - 11);
}

// Sets the kind and the text and leaves the other fields at their defaults; the kind decides which
// field counts.
SourceValue text_value(SourceValue::Kind kind, std::string text) {
  SourceValue value;
  value.kind = kind;
  value.text = std::move(text);
  return value;
}

SourceValue number_value(SourceValue::Kind kind, double number) {
  SourceValue value;
  value.kind = kind;
  value.number = number;
  return value;
}

struct FakeSheet {
  SourceSheet sheet;
  // Either the cells or the reason why this sheet cannot be read, so a test can make one sheet
  // fail among readable ones.
  std::expected<std::vector<SourceCell>, std::string> cells;
};

// Serves prepared sheets in place of a parsed file.
class FakeSource final : public WorkbookSource {
 public:
  explicit FakeSource(std::vector<FakeSheet> sheets) : sheets_(std::move(sheets)) {
    // The interface hands out a span of sheet descriptions, which must lie side by side in memory,
    // so they are copied out of the combined records. Both vectors keep the same order and do not
    // change afterwards, so one index fits both and the span stays valid as long as the source
    // lives.
    for (const FakeSheet& s : sheets_) list_.push_back(s.sheet);
  }
  [[nodiscard]] std::span<const SourceSheet> sheets() const override { return list_; }
  [[nodiscard]] std::expected<std::vector<SourceCell>, std::string> cells(std::size_t index) override {
    // Returns a copy, so a sheet can be read more than once. The index must be below the number of
    // sheets.
    return sheets_[index].cells;
  }

 private:
  std::vector<FakeSheet> sheets_;
  std::vector<SourceSheet> list_;
};

// The sheetData of a one-cell sheet, the cell at A1.
std::string one_cell(SourceValue value) {
  // Rows and columns are counted from zero in the source, so 0, 0 is cell A1.
  FakeSource source({{{"Feuille", false}, std::vector<SourceCell>{{0, 0, std::move(value)}}}});
  auto package = xlsx_from_source(source);
  EXPECT_TRUE(package) << package.error();
  if (!package) return {};
  return sheet_data(entry(entries_of(*package), "xl/worksheets/sheet1.xml"));
}

TEST(ConvertedCells, EachValueKindIsWrittenWithItsType) {
  using Kind = SourceValue::Kind;
  SourceValue integer;
  integer.kind = Kind::Integer;
  integer.integer = -42;
  SourceValue yes;
  yes.kind = Kind::Boolean;
  yes.boolean = true;
  // The boolean is left at its default, and the expected 0 relies on that default being false.
  SourceValue no;
  no.kind = Kind::Boolean;
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* why;
    SourceValue value;
    std::string cells;
  };
  // Date cells carry s="1" and a day count in which 45063 is 17 May 2023, so 45063.5 is noon that
  // day. Text stands in the cell itself as an inline string, with xml:space="preserve" to keep its
  // blanks. The literal with control characters is split after \x01 and \x1F because the letters b
  // and c that follow are hex digits and would be read as part of the escape.
  const Case cases[] = {
      {"negative integer", integer, R"(<row r="1"><c r="A1"><v>-42</v></c></row>)"},
      {"integral float without a point", number_value(Kind::Float, 3.0), R"(<row r="1"><c r="A1"><v>3</v></c></row>)"},
      {"shortest decimal", number_value(Kind::Float, 0.1), R"(<row r="1"><c r="A1"><v>0.1</v></c></row>)"},
      {"no exponent for large values", number_value(Kind::Float, 1e21),
       R"(<row r="1"><c r="A1"><v>1000000000000000000000</v></c></row>)"},
      {"no exponent for small values", number_value(Kind::Float, 1e-7),
       R"(<row r="1"><c r="A1"><v>0.0000001</v></c></row>)"},
      {"NaN has no number text", number_value(Kind::Float, std::nan("")),
       R"(<row r="1"><c r="A1" t="inlineStr"><is><t xml:space="preserve">NaN</t></is></c></row>)"},
      {"nor has infinity", number_value(Kind::Float, -inf),
       R"(<row r="1"><c r="A1" t="inlineStr"><is><t xml:space="preserve">-INF</t></is></c></row>)"},
      {"true", yes, R"(<row r="1"><c r="A1" t="b"><v>1</v></c></row>)"},
      {"false", no, R"(<row r="1"><c r="A1" t="b"><v>0</v></c></row>)"},
      {"date-time keeps its time", number_value(Kind::DateTime, 45063.5),
       R"(<row r="1"><c r="A1" s="1"><v>45063.5</v></c></row>)"},
      {"ISO date", text_value(Kind::IsoDate, "2023-05-17"), R"(<row r="1"><c r="A1" s="1"><v>45063</v></c></row>)"},
      {"ISO date-time: the time is dropped", text_value(Kind::IsoDate, "2023-05-17T14:30:00"),
       R"(<row r="1"><c r="A1" s="1"><v>45063</v></c></row>)"},
      {"ISO text that is no date", text_value(Kind::IsoDate, "2023-13-05"),
       R"(<row r="1"><c r="A1" t="inlineStr"><is><t xml:space="preserve">2023-13-05</t></is></c></row>)"},
      {"duration stays text", text_value(Kind::IsoDuration, "PT14H30M00S"),
       R"(<row r="1"><c r="A1" t="inlineStr"><is><t xml:space="preserve">PT14H30M00S</t></is></c></row>)"},
      {"error shows its text", text_value(Kind::Error, "#DIV/0!"),
       R"(<row r="1"><c r="A1" t="inlineStr"><is><t xml:space="preserve">#DIV/0!</t></is></c></row>)"},
      {"text escaped", text_value(Kind::Text, "R&D <2024> \"x\""),
       R"(<row r="1"><c r="A1" t="inlineStr"><is><t xml:space="preserve">R&amp;D &lt;2024&gt; &quot;x&quot;</t></is></c></row>)"},
      {"control characters become blanks, tab and line feed stay", text_value(Kind::Text, "a\x01" "b\x1F" "c\td\ne"),
       "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">a b c\td\ne</t></is></c></row>"},
  };
  for (const Case& c : cases) EXPECT_EQ(one_cell(c.value), c.cells) << c.why;
}

TEST(ConvertedSheets, CellsKeepTheirPlacesAndSheetsTheirOrder) {
  using Kind = SourceValue::Kind;
  // Column letters have no zero digit: index 2 is C, 27 is AB, and 702 is AAA, because 26
  // one-letter and 676 two-letter columns come before it. Row index 9 becomes row 10. The other
  // sheets have no cells and serve the checks on names, order and hidden state.
  FakeSource source({
      {{"Données", false},
       std::vector<SourceCell>{{2, 2, text_value(Kind::Text, "C3")}, {2, 27, text_value(Kind::Text, "AB3")},
                               {9, 702, text_value(Kind::Text, "AAA10")}}},
      {{"R&D <2024>", true}, std::vector<SourceCell>{}},
      {{"Troisième", false}, std::vector<SourceCell>{}},
      {{"Nom\x07masqué", true}, std::vector<SourceCell>{}},
  });
  auto package = xlsx_from_source(source);
  ASSERT_TRUE(package) << package.error();
  const std::vector<PackageEntry> entries = entries_of(*package);
  std::vector<std::string> names;
  for (const PackageEntry& e : entries) names.push_back(e.name);
  // The full list also shows what is absent: there is no shared strings part, as cell texts are
  // written inline.
  EXPECT_EQ(names, (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml",
                                             "xl/_rels/workbook.xml.rels", "xl/styles.xml",
                                             "xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml",
                                             "xl/worksheets/sheet3.xml", "xl/worksheets/sheet4.xml"}));
  // Empty rows and cells are left out rather than written as blanks, so the r attributes alone
  // give each cell its place.
  EXPECT_EQ(sheet_data(entry(entries, "xl/worksheets/sheet1.xml")),
            "<row r=\"3\"><c r=\"C3\" t=\"inlineStr\"><is><t xml:space=\"preserve\">C3</t></is></c>"
            "<c r=\"AB3\" t=\"inlineStr\"><is><t xml:space=\"preserve\">AB3</t></is></c></row>"
            "<row r=\"10\"><c r=\"AAA10\" t=\"inlineStr\"><is><t xml:space=\"preserve\">AAA10</t></is></c></row>");
  // A sheet without cells still gets its part with an empty sheetData element; the workbook lists
  // it and needs something to point to.
  EXPECT_EQ(entry(entries, "xl/worksheets/sheet2.xml"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><worksheet "
            "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
            "<sheetData></sheetData></worksheet>");
  const std::string workbook = entry(entries, "xl/workbook.xml");
  // Names are escaped like cell texts, and the control character in the fourth one becomes a
  // blank. The state attribute appears only on hidden sheets. Sheet number, sheetId, rId and part
  // number all agree.
  EXPECT_NE(workbook.find("<sheets><sheet name=\"Données\" sheetId=\"1\" r:id=\"rId1\"/>"
                          "<sheet name=\"R&amp;D &lt;2024&gt;\" sheetId=\"2\" state=\"hidden\" r:id=\"rId2\"/>"
                          "<sheet name=\"Troisième\" sheetId=\"3\" r:id=\"rId3\"/>"
                          "<sheet name=\"Nom masqué\" sheetId=\"4\" state=\"hidden\" r:id=\"rId4\"/></sheets>"),
            std::string::npos)
      << workbook;
  const std::string relationships = entry(entries, "xl/_rels/workbook.xml.rels");
  EXPECT_NE(relationships.find("<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
                               "2006/relationships/worksheet\" Target=\"worksheets/sheet3.xml\"/>"),
            std::string::npos)
      << relationships;
  // Styles come after the sheets, so that their relationship does not shift the match between rId
  // numbers and sheet numbers.
  EXPECT_TRUE(relationships.ends_with("Target=\"styles.xml\"/></Relationships>")) << relationships;
  EXPECT_NE(entry(entries, "[Content_Types].xml")
                .find("<Override PartName=\"/xl/worksheets/sheet3.xml\" ContentType=\"application/"
                      "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"),
            std::string::npos);
}

TEST(ConvertedSheets, FixedEntriesHaveTheirExactLengths) {
  FakeSource source({{{"Feuille", false}, std::vector<SourceCell>{}}});
  auto package = xlsx_from_source(source);
  ASSERT_TRUE(package) << package.error();
  const std::vector<PackageEntry> entries = entries_of(*package);
  const std::string workbook = entry(entries, "xl/workbook.xml");
  // 10 is the length of the searched text, so counting starts at the first namespace declaration.
  const std::size_t open = workbook.find("<workbook ") + 10;
  EXPECT_EQ(workbook.find("><sheets>") - open, 143u) << "namespace declarations";
  // Here and for the workbook relationships, the position of the first sheet's entry is the length
  // of the fixed text before it, which does not depend on the number of sheets.
  EXPECT_EQ(entry(entries, "[Content_Types].xml").find("<Override PartName=\"/xl/worksheets/"), 535u);
  EXPECT_EQ(entry(entries, "_rels/.rels").size(), 295u);
  EXPECT_EQ(entry(entries, "xl/_rels/workbook.xml.rels").find("<Relationship "), 139u);
  EXPECT_EQ(entry(entries, "xl/styles.xml").size(), 645u);
}

TEST(ConvertedSheets, FailuresNameTheirCause) {
  FakeSource none({});
  EXPECT_EQ(xlsx_from_source(none).error(), "Ce classeur ne contient aucun onglet.");
  // The readable sheet comes first, so a conversion that kept what it had read so far would not
  // pass. The message must carry both the sheet's name and the reason given by the source.
  FakeSource broken({{{"Bon", false}, std::vector<SourceCell>{}},
                     {{"Abîmé", false}, std::unexpected(std::string("enregistrement tronqué"))}});
  EXPECT_EQ(xlsx_from_source(broken).error(), "Onglet « Abîmé » illisible : enregistrement tronqué")
      << "one unreadable sheet fails the whole conversion";

  // Only the start and the end of the message are compared; the detail between the brackets may
  // differ from one case to the next.
  const std::string unreadable_end = "). S'il est protégé par un mot de passe, retirez la protection puis réessayez.";
  struct Case {
    const char* why;
    std::vector<std::byte> bytes;
  };
  // None of these inputs may be converted, not even a proper Excel package that was merely
  // renamed. The last one has the eight-byte signature of a compound file followed by 504 zero
  // bytes, 512 in all, so it looks right at the start but leads to no workbook.
  const Case cases[] = {
      {"CSV named .xls", bytes_of("Nom;Prénom\nZorbec;Jean\n")},
      {"HTML named .xls", bytes_of("<html><table><tr><td>Zorbec</td></tr></table></html>")},
      {"an Excel package renamed", testing::workbook_package({.sheets = {""}})},
      {"an OpenDocument text", testing::zip_package({{"mimetype", "application/vnd.oasis.opendocument.text", true},
                                                     {"content.xml", "<x/>"}})},
      {"a compound file that holds no workbook",
       bytes_of(std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0'))},
  };
  for (const Case& c : cases) {
    auto converted = convert_to_xlsx(c.bytes);
    // Must stop the test on an unexpected success, since the lines below read the error.
    ASSERT_FALSE(converted) << c.why;
    EXPECT_TRUE(converted.error().starts_with("Ce classeur ne peut pas être lu (")) << c.why << ": " << converted.error();
    EXPECT_TRUE(converted.error().ends_with(unreadable_end)) << c.why << ": " << converted.error();
  }
}

TEST(TypedCellValue, DatesAndNumbersOfTheAcceptedForms) {
  struct Case {
    const char* text;
    bool is_date;
    // The number as it is to be written in the cell, kept as text so that no digit is changed by
    // rounding; no value means that the text stays text.
    std::optional<std::string> value;
    const char* why;
  };
  // Dates count days from 30 December 1899. 31/02/2023 is three days past the end of February,
  // thus 3 March, 44988, which is 75 days before 17 May at 45063. For numbers the limit is 15
  // significant digits: "1234567890,123456" has 16 and stays text, while "0,123456789012345" has
  // 15 because the zero before the comma does not count. Other leading zeros are refused, since
  // they mean something in a telephone number and a number would lose them.
  const Case cases[] = {
      {"17/05/2023", true, "45063", "a date"},
      {"17/05/2023", false, std::nullopt, "no date without a date style"},
      {"5/1/2024", true, "45296", "one-digit day and month"},
      {"31/02/2023", true, "44988", "a day past its month runs on into March"},
      {"30/12/1899", true, "0", "day zero"},
      {"01/01/1900", true, "2", "the first of 1900"},
      {"01/03/1900", true, "61", "after Excel's phantom 29 February"},
      {"01/01/1800", true, "-36522", "before day zero"},
      {"00/01/2023", true, std::nullopt, "day 0"},
      {"17/13/2023", true, std::nullopt, "month 13"},
      {"2023-05-17", true, std::nullopt, "ISO order is not this rule's"},
      {"1234,56", false, "1234.56", "decimal comma"},
      {"1234,56", true, "1234.56", "a number under a date style is still a number"},
      {"-3", false, "-3", "negative"},
      {"0", false, "0", "zero"},
      {"-0", false, "-0", "negative zero"},
      {"0,5", false, "0.5", "below one"},
      {"-0,25", false, "-0.25", "negative below one"},
      {"007", false, std::nullopt, "leading zero"},
      {"-012", false, std::nullopt, "leading zero after the sign"},
      {"00,5", false, std::nullopt, "two leading zeros"},
      {"0612345678", false, std::nullopt, "telephone number"},
      {"1 234", false, std::nullopt, "blank inside"},
      {"12.5", false, std::nullopt, "decimal point"},
      {"+5", false, std::nullopt, "plus sign"},
      {"1,2,3", false, std::nullopt, "two commas"},
      {"", false, std::nullopt, "empty"},
      {"123456789012345", false, "123456789012345", "15 digits: Excel keeps them all"},
      {"4970101234567890", false, std::nullopt, "a 16-digit card number would lose its last digit"},
      {"1234567890123456789", false, std::nullopt, "a 19-digit reference"},
      {"1234567890,123456", false, std::nullopt, "16 significant digits with a fraction"},
      {"0,123456789012345", false, "0.123456789012345", "leading zero of a fraction is not significant"},
      {"\u0661\u0662\u0663", false, std::nullopt, "digits of another script make no number value"},
  };
  for (const Case& c : cases) {
    // The message shows the date flag because the same text can stand in the table twice with
    // different results, as 17/05/2023 does.
    EXPECT_EQ(typed_cell_value(c.text, c.is_date), c.value) << c.text << (c.is_date ? " (date)" : "") << ": " << c.why;
  }
}

}  // namespace
}  // namespace vq::office
