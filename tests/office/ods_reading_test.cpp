// OpenDocument workbooks built in memory, converted and read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "package_fixtures.h"
#include "vq/office/office_document.h"
#include "vq/office/spreadsheet_conversion.h"

namespace vq::office {
namespace {

constexpr std::string_view kMimetype = "application/vnd.oasis.opendocument.spreadsheet";

// Declares the prefixes the fixtures use, since an undeclared one would make the markup invalid
// for a namespace-aware parser. Both arguments are inserted as they are, so callers escape special
// characters themselves. With no styles the automatic-styles element is still there, but empty.
std::string content(std::string_view tables, std::string_view styles = "") {
  return std::string(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
             "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
             "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
             "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
             "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
             "xmlns:calcext=\"urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0\" "
             "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><office:automatic-styles>") +
         std::string(styles) + "</office:automatic-styles><office:body><office:spreadsheet>" + std::string(tables) +
         "</office:spreadsheet></office:body></office:document-content>";
}

// The mimetype entry comes first, as OpenDocument packages require, and extra entries such as a
// manifest follow the content. The extra entries are taken by value so that they can be moved into
// the list.
std::vector<std::byte> ods(const std::string& content_xml, std::vector<testing::FixtureEntry> more = {}) {
  std::vector<testing::FixtureEntry> entries = {{"mimetype", std::string(kMimetype), true},
                                                {"content.xml", content_xml}};
  for (auto& e : more) entries.push_back(std::move(e));
  return testing::zip_package(entries);
}

std::string text_of(const std::vector<std::byte>& data) {
  return {reinterpret_cast<const char*>(data.data()), data.size()};
}

struct Converted {
  std::string workbook;
  std::vector<std::string> sheets;  // each sheet's sheetData
};

// Makes the full round trip: converts the bytes, opens the result with the ordinary Excel reader,
// then cuts out the parts the tests compare. ASSERT macros cannot be used in a function that
// returns a value, so a failure is recorded with EXPECT and an empty result is returned. Callers
// therefore check the number of sheets before they index into them.
Converted convert(const std::vector<std::byte>& bytes) {
  Converted out;
  auto package = convert_to_xlsx(bytes);
  EXPECT_TRUE(package) << package.error();
  if (!package) return out;
  auto document = open_office_document(*package, kExcelKind);
  EXPECT_TRUE(document) << document.error();
  if (!document) return out;
  for (const PackageEntry& e : document->package()->entries) {
    const std::string text = text_of(e.data);
    if (e.name == "xl/workbook.xml") out.workbook = text;
    // Sheets are collected in the order of the package's entries, and the tests compare them with
    // the order of the tables in the source.
    if (e.name.starts_with("xl/worksheets/")) {
      // The 11 is the length of the opening sheetData tag. The cut needs separate opening and
      // closing tags; when they touch, as for an empty sheet, it gives an empty string.
      const std::size_t start = text.find("<sheetData>") + 11;
      out.sheets.push_back(text.substr(start, text.find("</sheetData>") - start));
    }
  }
  return out;
}

std::string cell(std::string_view attributes, std::string_view inner = "") {
  return "<table:table-cell " + std::string(attributes) + ">" + std::string(inner) + "</table:table-cell>";
}

// The form expected for a text cell: its text stands in the sheet itself, not in a shared string
// table, and xml:space keeps leading, trailing and repeated blanks. The text is not escaped here.
// The reference may also be a pattern such as E{r}, completed later by the caller.
std::string inline_text(std::string_view reference, std::string_view text) {
  return "<c r=\"" + std::string(reference) + "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" +
         std::string(text) + "</t></is></c>";
}

TEST(OdsReading, ValueTypesGiveTheirCells) {
  struct Case {
    const char* why;
    std::string cell;
    std::string written;  // the A1 cell
  };
  // Numbers come from the value attribute, not from the displayed paragraph: 12.5 is written
  // although the cell shows 12,5. Dates become Excel serial numbers, days counted from 30 December
  // 1899, so 17 May 2023 is 45063 and noon adds 0.5. The error case carries a valid float value of
  // 0, yet its displayed text must win, or the error would turn into a plain zero.
  const Case cases[] = {
      {"float", cell("office:value-type=\"float\" office:value=\"12.5\"", "<text:p>12,5</text:p>"),
       "<c r=\"A1\"><v>12.5</v></c>"},
      {"percentage", cell("office:value-type=\"percentage\" office:value=\"0.25\"", "<text:p>25 %</text:p>"),
       "<c r=\"A1\"><v>0.25</v></c>"},
      {"currency", cell("office:value-type=\"currency\" office:currency=\"EUR\" office:value=\"1234.5\""),
       "<c r=\"A1\"><v>1234.5</v></c>"},
      {"NaN has no number text", cell("office:value-type=\"float\" office:value=\"NaN\""),
       inline_text("A1", "NaN")},
      {"infinity neither", cell("office:value-type=\"float\" office:value=\"-inf\""), inline_text("A1", "-INF")},
      {"date", cell("office:value-type=\"date\" office:date-value=\"2023-05-17\"", "<text:p>17/05/23</text:p>"),
       "<c r=\"A1\" s=\"1\"><v>45063</v></c>"},
      {"date-time keeps its time", cell("office:value-type=\"date\" office:date-value=\"2023-05-17T12:00:00\""),
       "<c r=\"A1\" s=\"1\"><v>45063.5</v></c>"},
      {"time is a duration text", cell("office:value-type=\"time\" office:time-value=\"PT14H30M00S\""),
       inline_text("A1", "PT14H30M00S")},
      {"boolean", cell("office:value-type=\"boolean\" office:boolean-value=\"true\"", "<text:p>VRAI</text:p>"),
       "<c r=\"A1\" t=\"b\"><v>1</v></c>"},
      {"error", cell("office:value-type=\"float\" office:value=\"0\" calcext:value-type=\"error\"",
                     "<text:p>#DIV/0!</text:p>"),
       inline_text("A1", "#DIV/0!")},
      {"string with its blanks, tab and line break",
       cell("office:value-type=\"string\"",
            "<text:p>Jean<text:s text:c=\"3\"/>Zorbec<text:tab/>x<text:line-break/>y <text:span>z</text:span></text:p>"),
       inline_text("A1", "Jean   Zorbec\tx\ny z")},
      {"paragraphs are lines", cell("office:value-type=\"string\"", "<text:p>un</text:p><text:p>deux</text:p>"),
       inline_text("A1", "un\ndeux")},
      {"a comment is no part of the cell",
       cell("office:value-type=\"string\"",
            "<office:annotation><dc:creator>Claire Morel</dc:creator><text:p>Appeler Jean</text:p>"
            "</office:annotation><text:p>Client</text:p>"),
       inline_text("A1", "Client")},
      {"a control character becomes a blank", cell("office:value-type=\"string\"", "<text:p>a&#x1;b</text:p>"),
       inline_text("A1", "a b")},
  };
  for (const Case& c : cases) {
    // Each cell stands alone in the first row of a single table, so the whole sheetData can be
    // compared exactly and any extra cell or row would show.
    const Converted converted =
        convert(ods(content("<table:table table:name=\"F\"><table:table-row>" + c.cell +
                            "</table:table-row></table:table>")));
    ASSERT_EQ(converted.sheets.size(), 1u) << c.why;
    EXPECT_EQ(converted.sheets[0], "<row r=\"1\">" + c.written + "</row>") << c.why;
  }
}

TEST(OdsReading, RepeatedRowsAndCellsAreWrittenWithinTheUsedRange) {
  const std::string a = cell("office:value-type=\"string\"", "<text:p>a</text:p>");
  // The repeats add up to a full sheet, as spreadsheet programs write it. Across, 2 empty cells, 2
  // sevens, 1 text and 16379 empty cells make 16384 columns; down, 2 + 2 + 1048572 makes 1048576
  // rows. Empty repeats at the start must still move the position, which puts the values in
  // columns C to E of rows 3 and 4, while those at the end must write nothing.
  const Converted converted = convert(ods(content(
      "<table:table table:name=\"F\"><table:table-column table:number-columns-repeated=\"16384\"/>"
      "<table:table-row table:number-rows-repeated=\"2\"><table:table-cell table:number-columns-repeated=\"16384\"/>"
      "</table:table-row>"
      "<table:table-row table:number-rows-repeated=\"2\"><table:table-cell table:number-columns-repeated=\"2\"/>"
      "<table:table-cell table:number-columns-repeated=\"2\" office:value-type=\"float\" office:value=\"7\">"
      "<text:p>7</text:p></table:table-cell>" +
      a +
      "<table:table-cell table:number-columns-repeated=\"16379\"/></table:table-row>"
      "<table:table-row table:number-rows-repeated=\"1048572\"><table:table-cell "
      "table:number-columns-repeated=\"16384\"/></table:table-row></table:table>")));
  ASSERT_EQ(converted.sheets.size(), 1u);
  const std::string row = "<c r=\"C{r}\"><v>7</v></c><c r=\"D{r}\"><v>7</v></c>" + inline_text("E{r}", "a");
  // Fills in the row number for every {r} of the pattern. The loop ends because the number put in
  // never contains the placeholder itself.
  auto numbered = [&](std::string r) {
    std::string out = row;
    for (std::size_t at; (at = out.find("{r}")) != std::string::npos;) out.replace(at, 3, r);
    return "<row r=\"" + r + "\">" + out + "</row>";
  };
  EXPECT_EQ(converted.sheets[0], numbered("3") + numbered("4"));
}

TEST(OdsReading, SheetsKeepTheirNamesAndVisibility) {
  const std::string styles =
      "<style:style style:name=\"ta1\" style:family=\"table\"><style:table-properties table:display=\"true\"/>"
      "</style:style><style:style style:name=\"ta2\" style:family=\"table\"><style:table-properties "
      "table:display=\"false\"/></style:style>";
  const Converted converted = convert(ods(content(
      "<table:table table:name=\"Visible\" table:style-name=\"ta1\"/>"
      "<table:table table:name=\"R&amp;D &lt;2024&gt;\" table:style-name=\"ta2\"><table:table-row>" +
          cell("office:value-type=\"string\"", "<text:p>x</text:p>") +
          "</table:table-row></table:table><table:table table:name=\"Sans style\"></table:table>",
      styles)));
  // The second name is escaped in the source, must be decoded when read and escaped again once
  // when written, so the same characters are expected; escaping it without decoding would give
  // &amp;amp;. The hidden state comes from the table's style, and a table that names no style is
  // visible.
  EXPECT_NE(converted.workbook.find("<sheet name=\"Visible\" sheetId=\"1\" r:id=\"rId1\"/>"
                                    "<sheet name=\"R&amp;D &lt;2024&gt;\" sheetId=\"2\" state=\"hidden\" r:id=\"rId2\"/>"
                                    "<sheet name=\"Sans style\" sheetId=\"3\" r:id=\"rId3\"/>"),
            std::string::npos)
      << converted.workbook;
  // Tables without rows still produce a sheet, so the later ones keep their place and their
  // number.
  EXPECT_EQ(converted.sheets, (std::vector<std::string>{"", "<row r=\"1\">" + inline_text("A1", "x") + "</row>", ""}));
}

TEST(OdsReading, UnreadableWorkbooksAreRefused) {
  // Only content.xml is marked as encrypted. Its bytes are not XML either, so the manifest has to
  // be taken into account before a parsing failure is reported, or the user would not learn about
  // the password.
  const std::string encrypted_manifest =
      "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">"
      "<manifest:file-entry manifest:full-path=\"/\" manifest:media-type=\"application/"
      "vnd.oasis.opendocument.spreadsheet\"/><manifest:file-entry manifest:full-path=\"content.xml\" "
      "manifest:media-type=\"text/xml\"><manifest:encryption-data manifest:checksum-type=\"SHA1/1K\"/>"
      "</manifest:file-entry></manifest:manifest>";
  struct Case {
    const char* why;
    std::vector<std::byte> bytes;
    std::string message;
  };
  // Shared ending of the messages. The unreadable markup case leaves it out because the parser's
  // own detail comes before it, which is also why messages are compared by their beginning.
  const std::string end = ". S'il est protégé par un mot de passe, retirez la protection puis réessayez.";
  const Case cases[] = {
      {"encrypted content", ods("\x9A\x13garbage", {{"META-INF/manifest.xml", encrypted_manifest}}),
       "Ce classeur ne peut pas être lu (classeur protégé par un mot de passe)" + end},
      {"markup that cannot be read", ods("<office:document-content><a></b></office:document-content>"),
       "Ce classeur ne peut pas être lu (content.xml illisible ("},
      {"no content", testing::zip_package({{"mimetype", std::string(kMimetype), true}}),
       "Ce classeur ne peut pas être lu (content.xml absent)" + end},
      {"no sheet", ods(content("")), "Ce classeur ne contient aucun onglet."},
  };
  for (const Case& c : cases) {
    auto converted = convert_to_xlsx(c.bytes);
    ASSERT_FALSE(converted) << c.why;
    EXPECT_TRUE(converted.error().starts_with(c.message)) << c.why << ": " << converted.error();
  }
}

TEST(OdsReading, ACellRepeatedBeyondAnyRealSheetIsRefused) {
  // A few hundred bytes that would repeat one cell 16 billion times.
  auto converted = convert_to_xlsx(ods(content(
      "<table:table table:name=\"Bombe\"><table:table-row table:number-rows-repeated=\"1048576\">"
      "<table:table-cell table:number-columns-repeated=\"16384\" office:value-type=\"string\"><text:p>x</text:p>"
      "</table:table-cell></table:table-row></table:table>")));
  // Both repeats are within what a sheet allows, 1048576 rows and 16384 columns, so a limit on
  // either one alone would let this through. The limit has to apply to cells: at 16384 a row, 5
  // 000 000 is passed in the 306th row.
  ASSERT_FALSE(converted);
  EXPECT_EQ(converted.error(), "Onglet « Bombe » illisible : plus de 5 000 000 cellules");
}

}  // namespace
}  // namespace vq::office
