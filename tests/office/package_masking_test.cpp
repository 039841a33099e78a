/*
 * Checks how Office packages and text files are rewritten, by building small documents in memory,
 * masking them and looking at the result. Several tests share one workbook: block_of finds the
 * number of a text block, block_item and cell_item describe what to replace, and mask runs the
 * rewrite and reopens the output, so that cell and entry show what a reader of the new file would
 * find. Tests with many rules keep them in tables, one row per rule, and a loop runs each row on
 * its own. Besides the text, many of them compare the number of zones reported.
 */
#include "vq/office/package_masking.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "package_fixtures.h"
#include "vq/office/cell_rewriting.h"
#include "vq/office/office_document.h"
#include "export/side_parts.h"

namespace vq::office {
namespace {

using Mode = records::ExportMode;

using records::ReplacementItem;
using testing::bytes_of;

constexpr std::string_view kMask = "\u2588\u2588\u2588\u2588\u2588\u2588";

// Passing the size keeps zero bytes inside binary data, where a plain C string would be cut short.
std::string text_of(const std::vector<std::byte>& data) {
  return {reinterpret_cast<const char*>(data.data()), data.size()};
}

// Positions count characters, not bytes, and `end` is exclusive: 0 to 11 covers all of "Jean
// Dupont". With neither a pseudonym nor a general value, the range is expected to come out as
// kMask.
ReplacementItem block_item(std::uint32_t block, std::size_t start, std::size_t end,
                           std::optional<std::string> pseudonym = std::nullopt,
                           std::optional<std::string> general = std::nullopt) {
  ReplacementItem item;
  item.block = block;
  item.start = records::CharIndex(start);
  item.end = records::CharIndex(end);
  item.pseudonym = std::move(pseudonym);
  item.general = std::move(general);
  return item;
}

// The address is a sheet number counted from zero, an exclamation mark and the cell: "1!C2" is C2
// on the second sheet. Block and range keep their defaults, so only the cell says where the item
// applies.
ReplacementItem cell_item(std::string cell, std::optional<std::string> pseudonym = std::nullopt,
                          std::optional<std::string> general = std::nullopt) {
  ReplacementItem item;
  item.cell = std::move(cell);
  item.pseudonym = std::move(pseudonym);
  item.general = std::move(general);
  return item;
}

// Shared strings: 0 "Jean Dupont" (A2 and A3), 1 "Nom" (A1), 2 "Marie Curie"
// (B3 only). Sheet 1 holds a formula literal "Dupont", sheet 2 a cell C2.
std::vector<std::byte> workbook() {
  // Cells of type s hold the position of a shared string instead of its text, so A2 and A3 both
  // carry 0. Changing string 0 changes both cells, while replacing A2 alone must leave A3 as it
  // is.
  return testing::workbook_package(
      {.sheets = {"<row r=\"1\"><c r=\"A1\" t=\"s\"><v>1</v></c></row>"
                  "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c><c r=\"B2\"><v>1985</v></c>"
                  "<c r=\"D2\"><f>IF(A2=\"Dupont\",1,0)</f><v>0</v></c></row>"
                  "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>0</v></c><c r=\"B3\" t=\"s\"><v>2</v></c></row>",
                  "<row r=\"2\"><c r=\"C2\" t=\"inlineStr\"><is><t>Paul Martin</t></is></c></row>"},
       .shared = {"Jean Dupont", "Nom", "Marie Curie"}});
}

struct Masked {
  records::RedactionOutput output;
  OfficeDocument document;

  // `sheet` counts from zero and must be below the number of sheets. The fallback text keeps a
  // cell that could not be read apart from one that is merely empty.
  std::string cell(std::uint32_t sheet, std::string_view address) const {
    const Package& package = *document.package();
    const auto text = read_cell_text(package.entries, package.parts, package.segments,
                                     *package.sheets[sheet].part, address);
    return text ? text->text : "<rien>";
  }
  std::string entry(std::string_view name) const {
    for (const PackageEntry& entry : document.package()->entries) {
      if (entry.name == name) return text_of(entry.data);
    }
    return "<absente>";
  }
};

// Reopening the output with the same kind makes the tests that use this helper also check that the
// new package can still be read. The output is moved only after the document has been read from
// its bytes.
Masked mask(const std::vector<std::byte>& bytes, std::uint8_t kind, const std::vector<ReplacementItem>& items,
            Mode mode) {
  auto output = mask_office_package(bytes, kind, items, mode);
  EXPECT_TRUE(output.has_value()) << output.error();
  auto document = open_office_document(output->bytes, kind);
  EXPECT_TRUE(document.has_value()) << document.error();
  return {std::move(*output), std::move(*document)};
}

// Looks the number up by exact text, so the tests do not rest on the order in which the reader
// numbers its blocks. When two blocks hold the same text the first wins; when none does, the test
// is marked as failed and 0 lets the caller go on.
std::uint32_t block_of(const std::vector<std::byte>& bytes, std::uint8_t kind, std::string_view text) {
  auto document = open_office_document(bytes, kind);
  for (const records::Block& block : document_blocks(*document)) {
    if (block.text == text) return block.index;
  }
  ADD_FAILURE() << "no block " << text;
  return 0;
}

// Each row gives the items, the mode, one cell to read back, the text it must show and the zones
// the report must count. Count and effect are separate: an item overruled by a generalised range
// is left out of the count, while one with an unusable address or block number is counted though
// it changes nothing.
TEST(PackageMasking, ItemsTakenByTheFirstRuleThatFits) {
  const std::vector<std::byte> bytes = workbook();
  const std::uint32_t jean = block_of(bytes, kExcelKind, "Jean Dupont");
  const std::uint32_t paul = block_of(bytes, kExcelKind, "Paul Martin");
  const struct {
    const char* why;
    std::vector<ReplacementItem> items;
    Mode mode;
    std::uint32_t sheet;
    const char* address;
    std::string shown;
    std::size_t zones;
  } cases[] = {
      {"masking ignores the pseudonym", {block_item(jean, 0, 11, "[PERSONNE_1]")}, Mode::mask, 0, "A2",
       std::string(kMask), 1},
      {"pseudonymisation without a pseudonym masks", {block_item(jean, 0, 11)}, Mode::pseudonymise, 0, "A2", std::string(kMask), 1},
      {"pseudonymisation writes the pseudonym", {block_item(jean, 0, 11, "[PERSONNE_1]")}, Mode::pseudonymise, 0, "A3",
       "[PERSONNE_1]", 1},
      {"a generalised cell in masking", {cell_item("0!B2", "[DATE_1]", "1980-1989")}, Mode::mask, 0, "B2", "1980-1989", 1},
      {"a generalised cell in pseudonymisation", {cell_item("0!B2", "[DATE_1]", "1980-1989")}, Mode::pseudonymise, 0, "B2",
       "1980-1989", 1},
      {"a generalised range hides the overlapping items of its block, which are not counted",
       {block_item(jean, 0, 11, std::nullopt, "J. D."), block_item(jean, 5, 11, "[PERSONNE_1]"),
        cell_item("0!B3", std::nullopt, std::nullopt)},
       Mode::pseudonymise, 0, "A2", "J. D.", 2},
      {"a vetoed item with a cell is not taken either",
       {block_item(jean, 0, 4, std::nullopt, "J."), [&] {
          // Characters 2 to 6 overlap the generalised 0 to 4, so the item is dropped together with
          // its cell. A3 changes all the same, because it shows the shared string whose first four
          // characters became "J.".
          ReplacementItem item = block_item(jean, 2, 6, "[PERSONNE_1]");
          item.cell = "0!A3";
          return item;
        }()},
       Mode::pseudonymise, 0, "A3", "J. Dupont", 1},
      {"a range that only touches the generalised one applies",
       {block_item(jean, 0, 4, std::nullopt, "J."), block_item(jean, 4, 11, "[PERSONNE_1]")}, Mode::pseudonymise, 0, "A2",
       "J.[PERSONNE_1]", 2},
      {"a generalised value without cell or block is ignored", {[] {
         // Neither block nor cell is set, so nothing says where the value belongs. The text stays
         // and the count is 0, unlike the rows with a bad address, which are counted.
         ReplacementItem item;
         item.general = "1980";
         return item;
       }()},
       Mode::pseudonymise, 0, "A2", "Jean Dupont", 0},
      {"a cell and a block: the cell is replaced", {[&] {
         // Both places are given on purpose. Applying the block range would leave " Martin" behind
         // the pseudonym, so the bare pseudonym in C2 shows that the cell took precedence.
         ReplacementItem item = block_item(paul, 0, 4, "[PERSONNE_2]");
         item.cell = "1!C2";
         return item;
       }()},
       Mode::pseudonymise, 1, "C2", "[PERSONNE_2]", 1},
      {"+1!C2 names the second sheet", {cell_item("+1!C2", "[PERSONNE_2]")}, Mode::pseudonymise, 1, "C2", "[PERSONNE_2]", 1},
      {"0!B3 names the first sheet", {cell_item("0!B3", "[PERSONNE_3]")}, Mode::pseudonymise, 0, "B3", "[PERSONNE_3]", 1},
      {"x!B3, -1!B3, !B3, B3 and 9!B3 are skipped but counted",
       {cell_item("x!B3", "[A_1]"), cell_item("-1!B3", "[A_2]"), cell_item("!B3", "[A_3]"), cell_item("B3", "[A_4]"),
        cell_item("9!B3", "[A_5]")},
       Mode::pseudonymise, 0, "B3", "Marie Curie", 5},
      {"the later item on a cell wins", {cell_item("0!B3", "[PERSONNE_3]"), cell_item("0!B3", "[PERSONNE_4]")}, Mode::pseudonymise,
       0, "B3", "[PERSONNE_4]", 2},
      {"a block past the last one changes nothing but is counted", {block_item(999, 0, 3, "[A_1]")}, Mode::pseudonymise, 0, "A2",
       "Jean Dupont", 1},
  };
  for (const auto& c : cases) {
    const Masked masked = mask(bytes, kExcelKind, c.items, c.mode);
    EXPECT_EQ(masked.cell(c.sheet, c.address), c.shown) << c.why;
    EXPECT_EQ(masked.output.report.zones, c.zones) << c.why;
  }
}

// A writer given the document it reads lets go of the zones once the edits
// hold them; the file must be the one written from a document it only reads.
TEST(PackageMasking, ADocumentTakenOverWritesTheSameFile) {
  const std::vector<std::byte> bytes = workbook();
  const std::uint32_t jean = block_of(bytes, kExcelKind, "Jean Dupont");
  const std::uint32_t paul = block_of(bytes, kExcelKind, "Paul Martin");
  const struct {
    const char* why;
    std::vector<ReplacementItem> items;
    std::vector<std::string> terms;
  } cases[] = {
      {"a cell whose shared string no other cell shows", {cell_item("0!B3", "[PERSONNE_3]")}, {}},
      {"blocks, a shared string shown twice and a formula literal",
       {block_item(jean, 5, 11, "[PERSONNE_1]"), block_item(paul, 0, 4)},
       {}},
      {"cells and the user's terms", {cell_item("0!A2", "[PERSONNE_1]"), cell_item("1!C2")}, {"Marie Curie"}},
  };
  for (const auto& c : cases) {
    for (const Mode mode : {Mode::mask, Mode::pseudonymise}) {
      // Two separate reads of the same bytes, since the document handed over below is given up by
      // that call and could not serve both.
      const auto kept = open_office_document(bytes, kExcelKind);
      auto taken = open_office_document(bytes, kExcelKind);
      ASSERT_TRUE(kept && taken) << c.why;
      const auto from_kept = mask_read_office_document(bytes, *kept, kExcelKind, c.items, mode, c.terms);
      // std::move picks the call that takes the document over; `taken` must not be read after this
      // line.
      const auto from_taken = mask_read_office_document(bytes, std::move(*taken), kExcelKind, c.items, mode, c.terms);
      ASSERT_TRUE(from_kept && from_taken) << c.why;
      EXPECT_EQ(from_taken->bytes, from_kept->bytes) << c.why;
      EXPECT_EQ(from_taken->report, from_kept->report) << c.why;
      // Two calls that both gave back the source unchanged would pass the comparisons above. This
      // rules that out.
      EXPECT_NE(text_of(from_kept->bytes), text_of(bytes)) << c.why;
    }
  }
}

TEST(PackageMasking, PrintFooterCodesStayAsTheyWere) {
  // The sheet text closes sheetData early and opens an empty one at its end, which places
  // headerFooter beside it without a fixture field of its own.
  const auto bytes = testing::workbook_package(
      {.sheets = {"<row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData><headerFooter>"
                  "<oddFooter>&amp;L&amp;BJean Dupont&amp;R12 rue Carnot&amp;P</oddFooter></headerFooter><sheetData>"}});
  const auto document = open_office_document(bytes, kExcelKind);
  ASSERT_TRUE(document) << document.error();
  const auto blocks = document_blocks(*document);
  ASSERT_FALSE(blocks.empty());
  // The ranges below are counted in this exact text, where codes and words stand on separate
  // lines. The first codes take 0 to 4, so the name runs from 5 to 16; after &R on its own line,
  // the address runs from 20 to 33.
  ASSERT_EQ(blocks[0].text, "&L&B\nJean Dupont\n&R\n12 rue Carnot\n&P");
  const std::vector<ReplacementItem> items = {block_item(0, 5, 16, "[PERSONNE_1]"), block_item(0, 20, 33)};
  const auto masked = mask_office_package(bytes, kExcelKind, items, records::ExportMode::pseudonymise);
  ASSERT_TRUE(masked) << masked.error();
  const auto written = open_office_document(masked->bytes, kExcelKind);
  ASSERT_TRUE(written) << written.error();
  // Stays empty when the part is missing, so the search below fails instead of passing by
  // accident.
  std::string sheet;
  for (const PackageEntry& e : written->package()->entries) {
    if (e.name == "xl/worksheets/sheet1.xml") sheet = text_of(e.data);
  }
  // The line breaks exist in the block's text alone and must not reach the footer: each code has
  // to stand directly against the replacement, as it stood against the original words.
  EXPECT_NE(sheet.find("<oddFooter>&amp;L&amp;B[PERSONNE_1]&amp;R" + std::string(kMask) + "&amp;P</oddFooter>"),
            std::string::npos)
      << sheet;
}

TEST(PackageMasking, InvertedRangeRecordsNoValue) {
  const std::vector<std::byte> bytes = workbook();
  const std::uint32_t jean = block_of(bytes, kExcelKind, "Jean Dupont");
  // Start 5, end 2: the rest of the block ("Dupont") must not become a value
  // that the formula literal would lose.
  const Masked masked = mask(bytes, kExcelKind, {block_item(jean, 5, 2, "[PERSONNE_1]")}, Mode::pseudonymise);
  EXPECT_NE(masked.entry("xl/worksheets/sheet1.xml").find("A2=\"Dupont\""), std::string::npos);
  EXPECT_EQ(masked.cell(0, "A2"), "Jean Dupont");
  // The item is counted although it changes nothing, so the zone count cannot be read as the
  // number of edits made.
  EXPECT_EQ(masked.output.report.zones, 1u);
}

TEST(PackageMasking, CellReplacedWholeLeavesNoSharedStringBehind) {
  // A cell item acts on one cell, unlike a block item, which changes each cell showing the shared
  // string. String 2 loses its last user and must vanish from the file, while string 0 keeps one
  // in A3 and must survive.
  const Masked masked =
      mask(workbook(), kExcelKind, {cell_item("0!B3", "[PERSONNE_3]"), cell_item("0!A2", "[PERSONNE_1]")}, Mode::pseudonymise);
  // B3 was the only cell to show "Marie Curie"; A3 still shows "Jean Dupont".
  for (const PackageEntry& entry : masked.document.package()->entries) {
    // Searches every part, so the name cannot linger in the shared strings while the cell already
    // shows something else.
    EXPECT_EQ(text_of(entry.data).find("Marie Curie"), std::string::npos) << entry.name;
  }
  EXPECT_EQ(masked.cell(0, "A3"), "Jean Dupont");
  EXPECT_EQ(masked.cell(0, "A2"), "[PERSONNE_1]");
  EXPECT_EQ(masked.cell(0, "B3"), "[PERSONNE_3]");
}

// With no items the body stays byte for byte as it was, yet the author's traces in the properties,
// the thumbnail and the comments are still replaced or removed. None of that counts as a zone or
// as a rewritten text object.
TEST(PackageMasking, EmptyItemListStillWritesANewPackage) {
  const std::vector<std::byte> bytes = testing::word_package(
      "<w:document xmlns:w=\"w\"><w:body><w:p><w:r><w:t>Bonjour</w:t></w:r></w:p></w:body></w:document>",
      {{"word/comments.xml", "<w:comments xmlns:w=\"w\"><w:comment w:id=\"0\" w:author=\"Jean Dupont\" "
                             "w:initials=\"JD\"><w:p><w:r><w:t>Vu</w:t></w:r></w:p></w:comment></w:comments>"},
       {"docProps/core.xml", "<cp:coreProperties><dc:creator>Jean Dupont</dc:creator></cp:coreProperties>"},
       {"docProps/thumbnail.wmf", "WMF Jean Dupont"},
       {"docProps/app.xml", "<Properties><Company>Dupont SA</Company></Properties>"}});
  const Masked masked = mask(bytes, kWordKind, {}, Mode::pseudonymise);
  EXPECT_EQ(masked.output.report.zones, 0u);
  EXPECT_EQ(masked.output.report.text_objects_rewritten, 0u);
  EXPECT_TRUE(masked.output.report.warnings.empty());
  EXPECT_EQ(masked.entry("docProps/core.xml"), kEmptyCoreProperties);
  // Pins the constant itself: the comparison above would still pass if the text of
  // kEmptyCoreProperties were changed.
  EXPECT_EQ(masked.entry("docProps/core.xml").size(), 364u);
  // FF D8 FF opens a JPEG image, so the old content has been replaced by another picture under the
  // same part name.
  EXPECT_TRUE(masked.entry("docProps/thumbnail.wmf").starts_with("\xFF\xD8\xFF"));
  // The Company element goes as a whole, tags included, instead of being left empty.
  EXPECT_EQ(masked.entry("docProps/app.xml"), "<Properties></Properties>");
  // The comment part went through the rewriter: its author is anonymous.
  EXPECT_NE(masked.entry("word/comments.xml").find("w:author=\"Auteur\" w:initials=\"A\""), std::string::npos);
  EXPECT_EQ(masked.entry("word/document.xml"),
            "<w:document xmlns:w=\"w\"><w:body><w:p><w:r><w:t>Bonjour</w:t></w:r></w:p></w:body></w:document>");
}

// A hyperlink's target takes only the treated values of more than three
// characters, whether or not a shorter one is treated beside them.
TEST(PackageMasking, HyperlinkTargetsTakeOnlyLongerValues) {
  const std::string link =
      "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
      "hyperlink\" Target=\"https://exemple.fr/{}/{}\" TargetMode=\"External\"/>";
  // Fills both placeholders of `link` in turn. The second search finds the second pair because the
  // first is already gone, so `first` must not contain {} itself. Source and expected parts both
  // come from here, which lets the test compare the whole part.
  const auto rels = [&](std::string_view first, std::string_view second) {
    std::string targets = link;
    targets.replace(targets.find("{}"), 2, first);
    targets.replace(targets.find("{}"), 2, second);
    return "<?xml version=\"1.0\"?><Relationships "
           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
           targets + "</Relationships>";
  };
  const std::vector<std::byte> bytes = testing::word_package(
      "<w:document xmlns:w=\"w\"><w:body><w:p><w:r><w:t>Léa Dupont Martin</w:t></w:r></w:p></w:body></w:document>",
      {{"word/_rels/document.xml.rels", rels("Dupont", "Léa")}});
  const std::uint32_t block = block_of(bytes, kWordKind, "Léa Dupont Martin");
  // "Léa" is three characters but four bytes in UTF-8, so a limit measured in bytes would let it
  // into the target. Its range is 0 to 3 and that of Dupont 4 to 10, with the space between them
  // in neither.
  const struct {
    const char* why;
    std::vector<ReplacementItem> items;
    std::string target;
  } cases[] = {
      {"every treated value is long", {block_item(block, 4, 10, "[PERSONNE_1]")}, rels("[PERSONNE_1]", "Léa")},
      {"a short value treated beside a long one stays in the target",
       {block_item(block, 0, 3, "[PERSONNE_2]"), block_item(block, 4, 10, "[PERSONNE_1]")},
       rels("[PERSONNE_1]", "Léa")},
      {"only a short value treated", {block_item(block, 0, 3, "[PERSONNE_2]")}, rels("Dupont", "Léa")},
  };
  for (const auto& c : cases) {
    const Masked masked = mask(bytes, kWordKind, c.items, Mode::pseudonymise);
    EXPECT_EQ(masked.entry("word/_rels/document.xml.rels"), c.target) << c.why;
  }
}

TEST(PackageMasking, TextFormKeepsLinesAndWritesUtf8) {
  const std::string mark = "\xEF\xBB\xBF";
  // Kind 3 goes with plain text, kind 4 with CSV and TSV; a block is one line or record, counted
  // from zero. In the TSV row, 5 to 22 covers the address, the tab and Paris: the pseudonym takes
  // the first field, the tab stays and the last field ends up empty. In the row with quotes, 1 to
  // 12 covers Dupont, the three characters between the fields and the 12, of which the name and
  // the 12 give way. The UTF-16 source passes its length, 10, because its zero bytes would end a C
  // string early.
  const struct {
    const char* why;
    std::string source;
    std::uint8_t kind;
    std::vector<ReplacementItem> items;
    std::string expected;
  } cases[] = {
      {"CRLF, LF and the empty last line are kept; so is the mark", mark + "Jean Dupont\r\nLigne 2\n", 3,
       {block_item(0, 0, 11, "[PERSONNE_1]")}, mark + "[PERSONNE_1]\r\nLigne 2\n"},
      {"a Windows-1252 text file comes out in UTF-8, without a mark", "Ren\xE9" "e Dupont\n", 3,
       {block_item(0, 6, 12)}, "Ren\u00e9e " + std::string(kMask) + "\n"},
      {"a Windows-1252 CSV file gets the mark Excel needs to read UTF-8", "Nom;Ville\nRen\xE9" "e;Paris\n", 4,
       {block_item(1, 0, 5, "[PERSONNE_1]")}, mark + "Nom;Ville\n[PERSONNE_1];Paris\n"},
      {"a UTF-16 file comes out in UTF-8 behind a mark", std::string("\xFF\xFE" "L\0\xE9\0a\0\n\0", 10), 3,
       {block_item(0, 0, 3)}, mark + std::string(kMask) + "\n"},
      {"a UTF-8 CSV file without a mark gets none", "Nom;Ville\nJean;Paris", 4, {block_item(1, 5, 10)},
       "Nom;Ville\nJean;" + std::string(kMask)},
      {"a TSV address running into the next column keeps the columns", "Nom\tAdresse\tVille\nJean\t12 rue Vert\tParis\n",
       4, {block_item(1, 5, 22, "[ADRESSE_1]")}, "Nom\tAdresse\tVille\nJean\t[ADRESSE_1]\t\n"},
      {"quotes and separators covered by a finding stay", "A;B;C\n\"Dupont\";\"12 rue X\";Paris\n", 4,
       {block_item(1, 1, 12, "[PERSONNE_1]")}, "A;B;C\n\"[PERSONNE_1]\";\" rue X\";Paris\n"},
      {"an address over two lines of a quoted field is masked in its field; the next record keeps its columns",
       "Nom;Adresse;Ville\r\nJean;\"12 rue Vert\r\nB\u00e2t. B\";Paris\r\nPaul;x;Lyon\r\n", 4,
       {block_item(1, 6, 25, "[ADRESSE_1]")}, "Nom;Adresse;Ville\r\nJean;\"[ADRESSE_1]\";Paris\r\nPaul;x;Lyon\r\n"},
      {"a cell item of a CSV file changes nothing", "Nom;Ville\nJean;Paris", 4, {cell_item("0!A2", "[P_1]")},
       "Nom;Ville\nJean;Paris"},
  };
  for (const auto& c : cases) {
    auto output = mask_office_package(bytes_of(c.source), c.kind, c.items, Mode::pseudonymise);
    // Stops the test at the first failure, because the lines below read the output.
    ASSERT_TRUE(output.has_value()) << c.why;
    EXPECT_EQ(text_of(output->bytes), c.expected) << c.why;
    // Holds for the last row as well: its cell item is counted although the file comes out
    // unchanged.
    EXPECT_EQ(output->report.zones, c.items.size()) << c.why;
    EXPECT_EQ(output->report.text_objects_rewritten, 0u) << c.why;
  }
}

TEST(PackageMasking, UnreadableDocumentGivesTheReadersMessage) {
  const auto output = mask_office_package(bytes_of("pas une archive"), kWordKind, {}, Mode::mask);
  ASSERT_FALSE(output.has_value());
  // Compares with the reader's own error instead of a fixed text, so the wording can change
  // without breaking this test, as long as masking passes it on unaltered.
  EXPECT_EQ(output.error(), open_office_document(bytes_of("pas une archive"), kWordKind).error());
}

TEST(PackageMasking, CharSubstringCountsCharacters) {
  // The accented letter is one character but two bytes, so start 4 is the L, where a byte offset
  // would land on the space. A count running past the end is cut short, and a start past the end
  // gives an empty string, as a count of 0 does.
  const struct {
    std::size_t start, count;
    const char* expected;
  } cases[] = {{0, 3, "Zoé"}, {2, 2, "é "}, {4, 100, "Lu"}, {9, 2, ""}, {1, 0, ""}};
  for (const auto& c : cases) EXPECT_EQ(char_substring("Zoé Lu", c.start, c.count), c.expected) << c.start;
}

}  // namespace
}  // namespace vq::office
