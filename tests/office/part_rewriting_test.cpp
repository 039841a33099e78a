/*
 * Reads XML parts into events, has rewrite_xml_part write them out again and compares the result
 * with the expected XML byte for byte. Changes come from edits keyed by event number or cell
 * address, from sheet renames and from a pattern of terms; author names are replaced even when all
 * three are empty. Untouched events keep their spelling, while a changed tag or text is escaped
 * anew, which explains many expected strings. An event number is valid for the part it was looked
 * up in, so tests with edits read the part first and pass that same object on.
 */
#include "export/part_rewriting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "package_fixtures.h"
#include "written_parts.h"

namespace vq::office {
namespace {

// Six full blocks, U+2588. XML escaping leaves them as they are, so the mask can be spliced
// straight into the expected strings.
const std::string kMask = "\u2588\u2588\u2588\u2588\u2588\u2588";

// A name under neither xl/ nor ppt/ counts as a Word part, so a test must give a path with its
// real folder for the right rules to apply.
std::uint8_t kind_of(std::string_view name) {
  if (name.starts_with("xl/")) return kExcelKind;
  if (name.starts_with("ppt/")) return kPowerPointKind;
  return kWordKind;
}

// A failed read is reported and gives an empty part, so the test goes on to a visible mismatch
// instead of dereferencing an empty result. The segments gathered on the way are dropped: tests
// that use this helper work on events.
XmlPart read(std::string_view name, std::string_view xml) {
  std::vector<TextSegment> segments;
  auto part = read_xml_part(kind_of(name), name, xml, "Document", 0, segments);
  EXPECT_TRUE(part.has_value()) << part.error();
  return part.value_or(XmlPart{});
}

// The number of the first text or CDATA event holding `content` as written.
std::uint32_t text_event(const XmlPart& part, std::string_view content) {
  for (std::uint32_t i = 0; i < part.events.size(); ++i) {
    const XmlEvent& event = part.events[i];
    // content() leaves out the CDATA delimiters, so "old" is found in plain text and in a CDATA
    // section alike. The first match wins; a text to be edited should occur once in its part.
    if ((event.kind == XmlEventKind::Text || event.kind == XmlEventKind::CData) && event.content() == content) return i;
  }
  ADD_FAILURE() << "no text " << content;
  return 0;
}

// The start is given without the opening angle bracket, as in c r="E2". It is a prefix and the
// first match wins, so it must be long enough to tell the wanted tag from earlier ones.
std::uint32_t tag_event(const XmlPart& part, std::string_view start) {
  for (std::uint32_t i = 0; i < part.events.size(); ++i) {
    if (part.events[i].kind != XmlEventKind::Text && part.events[i].content().starts_with(start)) return i;
  }
  ADD_FAILURE() << "no tag " << start;
  return 0;
}

// Edits, renames and terms default to nothing, so a call shows just the input under test. The XML
// is there to be handed to keep_written_part beside the output; the rewriting itself works from
// the part's events.
std::string rewrite(std::string_view xml, const XmlPart& part, const PartEdits& edits = {},
                    std::span<const SheetRename> renames = {}, const TermsPattern& terms = {}) {
  std::string out = rewrite_xml_part(part, edits, renames, terms);
  testing::keep_written_part(xml, out);
  return out;
}

// Takes no edits, since these need event numbers from a part already read. A test with edits calls
// read first and then the overload above.
std::string rewrite(std::string_view name, std::string_view xml, std::span<const SheetRename> renames = {},
                    const TermsPattern& terms = {}) {
  return rewrite(xml, read(name, xml), {}, renames, terms);
}

TermsPattern dupont_pattern() { return build_terms_regex(std::vector<ReplacementPair>{{"Dupont", kMask}}); }

TEST(PartRewriting, WithoutEditsEveryEventIsWrittenAsRead) {
  // A pattern built from no pairs must change nothing, like the default-constructed one that the
  // helpers fall back on.
  const TermsPattern none = build_terms_regex({});
  // The inputs hold spellings that a serializer would tend to normalise: single-quoted attributes,
  // blanks around an equals sign, a CRLF after the declaration, a numeric character reference,
  // CDATA. They come back exactly because untouched events are copied as written. The pivot
  // records keep their row too, since emptying them depends on there being terms to replace.
  const struct {
    const char* name;
    std::string xml;
  } cases[] = {
      {"word/document.xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<!-- note -->"
       "<w:document xmlns:w='urn:w'><w:body><w:p w:rsidR=\"00A1\"><w:r><w:rPr><w:b/></w:rPr>"
       "<w:t xml:space=\"preserve\">Jean &amp; Dupont &#233; </w:t></w:r><?pi x?><w:r><w:t><![CDATA[a<b]]></w:t>"
       "</w:r></w:p><w:sectPr w:x = \"1\"/></w:body></w:document>"},
      {"xl/worksheets/sheet1.xml",
       "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\"><f>IF(A1&lt;3,&quot;x&quot;,"
       "Feuil2!A1)</f><v>1</v></c></row></sheetData><hyperlinks><hyperlink ref=\"A1\" location=\"Feuil2!A1\"/>"
       "</hyperlinks></worksheet>"},
      {"xl/charts/chart1.xml", "<c:chartSpace><c:strCache><c:pt idx=\"0\"><c:v>Dupont</c:v></c:pt></c:strCache>"
                               "</c:chartSpace>"},
      {"xl/pivotCache/pivotCacheRecords1.xml",
       "<pivotCacheRecords count=\"1\"><r><n v=\"31118\"/></r></pivotCacheRecords>"},
  };
  for (const auto& c : cases) EXPECT_EQ(rewrite(c.name, c.xml, {}, none), c.xml) << c.name;

  // Neither the byte-order mark nor blanks inside an end tag are kept.
  EXPECT_EQ(rewrite("word/document.xml", "\xEF\xBB\xBF<w:document><w:body></w:body ></w:document>"),
            "<w:document><w:body></w:body></w:document>");
}

TEST(PartRewriting, RunsGetTheirNewTexts) {
  // The edit names the text event, but xml:space belongs to the start tag before it, so the new
  // text must be known before that tag is written. The attribute is added, in last place, when a
  // Word run's new text begins or ends with white space. A tag that already has it is left alone,
  // even when its value is "default". Quotes and apostrophes are escaped in runs as well, although
  // XML does not require that in text.
  const struct {
    const char* why;
    const char* name;
    const char* element;  // holds the text "old"
    // Given unescaped; the writer does the escaping.
    std::string new_text;
    std::string expected;
  } cases[] = {
      {"a new text", "word/document.xml", "<w:t>old</w:t>", "Jean " + kMask, "<w:t>Jean " + kMask + "</w:t>"},
      {"a trailing blank asks for preserve, last", "word/document.xml", "<w:t w:x=\"1\">old</w:t>", "Jean ",
       "<w:t w:x=\"1\" xml:space=\"preserve\">Jean </w:t>"},
      {"a leading tab too", "word/document.xml", "<w:instrText>old</w:instrText>", "\tMERGEFIELD",
       "<w:instrText xml:space=\"preserve\">\tMERGEFIELD</w:instrText>"},
      {"a no-break space is white space", "word/document.xml", "<w:delText>old</w:delText>", "Jean\u00a0",
       "<w:delText xml:space=\"preserve\">Jean\u00a0</w:delText>"},
      {"an xml:space already there stays alone", "word/document.xml", "<w:t xml:space=\"default\">old</w:t>", "Jean ",
       "<w:t xml:space=\"default\">Jean </w:t>"},
      {"preserve is never written twice", "word/document.xml", "<w:t xml:space=\"preserve\">old</w:t>", " Jean ",
       "<w:t xml:space=\"preserve\"> Jean </w:t>"},
      {"a header of a workbook takes no xml:space", "xl/worksheets/sheet1.xml", "<oddHeader>old</oddHeader>",
       "&CJean ", "<oddHeader>&amp;CJean </oddHeader>"},
      {"an empty run", "word/document.xml", "<w:t>old</w:t>", "", "<w:t></w:t>"},
      {"new texts are escaped", "word/document.xml", "<w:t>old</w:t>", "a&b<c\"d'",
       "<w:t>a&amp;b&lt;c&quot;d&apos;</w:t>"},
      {"a run read from CDATA becomes escaped text", "word/document.xml", "<w:t><![CDATA[old]]></w:t>",
       "Jean <" + kMask + ">", "<w:t>Jean &lt;" + kMask + "&gt;</w:t>"},
  };
  for (const auto& c : cases) {
    // The wrapper must come back unchanged around the edited element.
    const std::string xml = std::string("<root><r>") + c.element + "</r></root>";
    const XmlPart part = read(c.name, xml);
    PartEdits edits;
    edits.run_edits.emplace(text_event(part, "old"), c.new_text);
    EXPECT_EQ(rewrite(xml, part, edits), "<root><r>" + c.expected + "</r></root>") << c.why;
  }
}

// Neither edits nor terms are given here. Whether an attribute is an author's depends on the
// element that bears it: "name" is replaced on a comment author and kept on a slide's shape.
// Initials become "A", userId takes the same word as the name, and ids and dates stay. An author
// element without text stays empty instead of gaining a name.
TEST(PartRewriting, AuthorsBecomeAnonymous) {
  const struct {
    const char* name;
    const char* xml;
    const char* expected;
  } cases[] = {
      {"word/document.xml", "<w:ins w:id=\"1\" w:author=\"Jean Dupont\" w:date=\"2024-01-01T00:00:00Z\"/>",
       "<w:ins w:id=\"1\" w:author=\"Auteur\" w:date=\"2024-01-01T00:00:00Z\"/>"},
      {"word/comments.xml", "<w:comment w:id=\"0\" w:author=\"Jean Dupont\" w:initials=\"JD\"></w:comment>",
       "<w:comment w:id=\"0\" w:author=\"Auteur\" w:initials=\"A\"></w:comment>"},
      {"word/people.xml", "<w15:person w15:author=\"Jean Dupont\"/>", "<w15:person w15:author=\"Auteur\"/>"},
      {"ppt/commentAuthors.xml", "<p:cmAuthor id=\"0\" name=\"Jean Dupont\" initials=\"JD\" lastIdx=\"1\"/>",
       "<p:cmAuthor id=\"0\" name=\"Auteur\" initials=\"A\" lastIdx=\"1\"/>"},
      {"ppt/authors.xml", "<p188:author id=\"{1}\" name=\"Jean Dupont\" initials=\"JD\" userId=\"jean@x.fr\"/>",
       "<p188:author id=\"{1}\" name=\"Auteur\" initials=\"A\" userId=\"Auteur\"/>"},
      {"xl/revisions/userNames.xml", "<userInfo guid=\"{1}\" name=\"Jean Dupont\" id=\"1\"/>",
       "<userInfo guid=\"{1}\" name=\"Auteur\" id=\"1\"/>"},
      {"ppt/slides/slide1.xml", "<p:cNvPr id=\"2\" name=\"Jean Dupont\"/>", "<p:cNvPr id=\"2\" name=\"Jean Dupont\"/>"},
      {"xl/comments1.xml", "<authors><author>Jean Dupont</author><author/></authors>",
       "<authors><author>Auteur</author><author/></authors>"},
      {"xl/persons/person.xml", "<person displayName=\"Jean Dupont\" id=\"{1}\"/>",
       "<person displayName=\"Auteur\" id=\"{1}\"/>"},
      {"word/document.xml", "<w:ins w:author='Jean' w:note='a \"b\"'/>",
       "<w:ins w:author=\"Auteur\" w:note=\"a &quot;b&quot;\"/>"},
  };
  // A tag with one replaced attribute is written anew as a whole. In the last case the untouched
  // w:note passes from single to double quotes with it, so the double quotes inside its value have
  // to be escaped.
  for (const auto& c : cases) EXPECT_EQ(rewrite(c.name, c.xml), c.expected) << c.name << " " << c.xml;
}

TEST(PartRewriting, ReplacedCells) {
  // Four shapes of cell: B3 is a shared string, C3 an empty self-closing cell, D3 a formula with
  // its value, and E3 uses a namespace prefix.
  const std::string xml =
      "<worksheet><sheetData><row r=\"3\"><c r=\"B3\" s=\"2\" t=\"s\"><v>7</v></c><c r=\"C3\" s=\"1\"/>"
      "<c r=\"D3\"><f>SUM(A1:A2)</f><v>3</v></c><x:c r=\"E3\" t=\"s\"><x:v>7</x:v></x:c></row></sheetData>"
      "</worksheet>";
  const XmlPart part = read("xl/worksheets/sheet1.xml", xml);
  // Each call starts from fresh edits, so one replacement cannot leak into the next; the part is
  // read once and shared, as rewriting takes it const.
  const auto rewritten = [&](std::string address, CellReplacement replacement) {
    PartEdits edits;
    edits.cell_replacements.insert_or_assign(std::move(address), std::move(replacement));
    return rewrite(xml, part, edits);
  };
  // The expected text is the whole sheet with one cell swapped, so a change to a neighbouring cell
  // fails as well. The old cell must be spelled as in the sheet: otherwise find gives npos and
  // replace throws.
  const auto with = [&](std::string_view old_cell, std::string_view new_cell) {
    std::string expected = xml;
    expected.replace(expected.find(old_cell), old_cell.size(), new_cell);
    return expected;
  };
  using Kind = CellReplacement::Kind;
  // The 7 was an index into the shared strings. The new text goes into the cell itself, so the
  // shared string, which other cells may use, needs no change. The style stays, and the new type
  // is written last.
  EXPECT_EQ(rewritten("B3", {Kind::Text, kMask}),
            with("<c r=\"B3\" s=\"2\" t=\"s\"><v>7</v></c>",
                 "<c r=\"B3\" s=\"2\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" + kMask + "</t></is></c>"));
  // With t="s" left on, 1985 would be read as the index of a shared string. A value therefore
  // drops the type, and a cell without one holds a number.
  EXPECT_EQ(rewritten("B3", {Kind::Value, "1985"}),
            with("<c r=\"B3\" s=\"2\" t=\"s\"><v>7</v></c>", "<c r=\"B3\" s=\"2\"><v>1985</v></c>"));
  // A self-closing cell has no end tag, so it has to be opened, filled and closed by the writer.
  // The "less than" sign of the new text is escaped on the way.
  EXPECT_EQ(rewritten("C3", {Kind::Text, "a<b"}),
            with("<c r=\"C3\" s=\"1\"/>",
                 "<c r=\"C3\" s=\"1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">a&lt;b</t></is></c>"));
  EXPECT_EQ(rewritten("D3", {Kind::Text, "X"}),
            with("<c r=\"D3\"><f>SUM(A1:A2)</f><v>3</v></c>",
                 "<c r=\"D3\" t=\"inlineStr\"><is><t xml:space=\"preserve\">X</t></is></c>"))
      << "the formula goes with the value";
  // The new elements take over the cell's prefix. Written without it, they could fall outside the
  // namespace of the cell around them.
  EXPECT_EQ(rewritten("E3", {Kind::Text, "X"}),
            with("<x:c r=\"E3\" t=\"s\"><x:v>7</x:v></x:c>",
                 "<x:c r=\"E3\" t=\"inlineStr\"><x:is><x:t xml:space=\"preserve\">X</x:t></x:is></x:c>"));
  // Addresses are compared with their case, and one that matches no cell is passed over without an
  // error.
  EXPECT_EQ(rewritten("b3", {Kind::Text, "X"}), xml) << "an address that names no cell";
}

TEST(PartRewriting, NumberCellTurnedIntoInlineString) {
  // Unlike a cell replaced by its address, this one keeps its formula: just the cached value turns
  // into an inline string.
  const std::string xml =
      "<worksheet><sheetData><row r=\"2\"><c r=\"E2\" s=\"1\" t=\"n\"><f>A1</f><v>31118</v></c></row></sheetData>"
      "</worksheet>";
  const XmlPart part = read("xl/worksheets/sheet1.xml", xml);
  PartEdits edits;
  // Two edits work together. Marking the start tag of the cell, by event number, changes its type
  // from "n" to "inlineStr" and its v element into an is with a t inside; the run edit below
  // supplies the text. The mask alone would leave a cell of type "n" holding something that is no
  // number.
  edits.inline_cells.insert(tag_event(part, "c r=\"E2\""));
  edits.run_edits.emplace(text_event(part, "31118"), kMask);
  EXPECT_EQ(rewrite(xml, part, edits),
            "<worksheet><sheetData><row r=\"2\"><c r=\"E2\" s=\"1\" t=\"inlineStr\"><f>A1</f><is>"
            "<t xml:space=\"preserve\">" +
                kMask + "</t></is></c></row></sheetData></worksheet>");
}

// A part written in pieces is the part written whole, cut: past a piece's
// length, edits on both sides of each cut included.
TEST(PartRewriting, PiecesJoinIntoTheWholePart) {
  // 40 000 rows make about 2 MB of XML, long enough to be cut. The two short inputs cover the
  // other end: even an empty part must hand over at least one piece.
  std::string large = "<worksheet><sheetData>";
  for (int r = 1; r <= 40'000; ++r) {
    const std::string n = std::to_string(r);
    large += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c></row>";
  }
  large += "</sheetData></worksheet>";
  const struct {
    std::string xml;
    // A lower bound rather than an exact count, so the piece length can change without breaking
    // the test as long as the large part still gives two.
    std::size_t least_pieces;
  } cases[] = {{large, 2}, {"<worksheet/>", 1}, {"", 1}};
  for (const auto& c : cases) {
    const XmlPart part = read("xl/worksheets/sheet1.xml", c.xml);
    PartEdits edits;
    for (std::uint32_t i = 0; i < part.events.size(); ++i) {
      const XmlEvent& event = part.events[i];
      if (event.kind == XmlEventKind::StartTag && event.local_name() == "c" && i % 7 == 0) edits.inline_cells.insert(i);
      // The masked texts are spread through the part because the test does not know where the cuts
      // will fall.
      if (event.kind == XmlEventKind::Text && i % 5 == 0) edits.run_edits.emplace(i, kMask);
    }
    std::vector<std::string> pieces;
    // The callback owns the string it gets and moves it into the vector. Pieces come in writing
    // order, so joining them in the order received must give the same text as the one-string
    // function does for the same part and edits.
    rewrite_xml_part_in_pieces(part, edits, {}, {},
                               [&pieces](std::string piece) { pieces.push_back(std::move(piece)); });
    EXPECT_GE(pieces.size(), c.least_pieces) << c.xml.size();
    std::string joined;
    for (const std::string& piece : pieces) joined += piece;
    EXPECT_EQ(joined, rewrite_xml_part(part, edits, {}, {})) << c.xml.size();
  }
}

// The numbers under a "Date de naissance" header: a formula's is rewritten
// whole, so that the formula cannot compute the date again; a plain number
// becomes an inline string in place.
TEST(PartRewriting, SensitiveNumberCells) {
  // Style 1, counted from 0, has number format 14, a built-in date format. The cells with s="1"
  // therefore show 31118 as a date: that many days after 30 December 1899 is 12 March 1985.
  const std::string styles =
      "<styleSheet><cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs></styleSheet>";
  const std::string sheet =
      "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"
      "<row r=\"2\"><c r=\"A2\" s=\"1\"><f>DATE(1985,3,12)</f><v>31118</v></c></row>"
      "<row r=\"3\"><c r=\"A3\" s=\"1\"><v>31118</v></c></row>";
  // A whole workbook is opened rather than a lone sheet, because the header's text lies in the
  // shared strings and the date format in the styles. Without both, 31118 under index 0 would be a
  // bare number under another.
  auto document = open_office_document(
      testing::workbook_package({.sheets = {sheet}, .shared = {"Date de naissance"}, .styles = styles}), kExcelKind);
  ASSERT_TRUE(document.has_value()) << document.error();
  const Package& workbook = *document->package();
  const std::uint32_t sheet_part = *workbook.sheets[0].part;
  PartEdits edits;
  int dates = 0;
  for (const TextSegment& segment : workbook.segments) {
    // A segment's text is the date as displayed, not the stored number. Its ten characters are
    // replaced whole, as the range from 0 to 10.
    if (segment.part != sheet_part || segment.text() != "12/03/1985") continue;
    ++dates;
    add_segment_edits(segment, std::vector<RangeReplacement>{{0, 10, kMask}}, edits);
  }
  // If a date went unrecognised, the edits would lack its cell; stopping here tells that apart
  // from a mistake in the rewriting.
  ASSERT_EQ(dates, 2);
  // A2 and A3 come out alike apart from their addresses: the DATE formula is gone from A2, and
  // both keep style 1. The header in A1 still points to shared string 0.
  const std::string expected =
      "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
      "<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"
      "<row r=\"2\"><c r=\"A2\" s=\"1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" +
      kMask +
      "</t></is></c></row>"
      "<row r=\"3\"><c r=\"A3\" s=\"1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" +
      kMask + "</t></is></c></row></sheetData></worksheet>";
  // The fixture put the sheet's XML together inside the package, so the text is rebuilt from the
  // events to serve as the input kept beside the output.
  std::string input;
  for (const XmlEvent& event : workbook.parts[sheet_part].events) append_event(input, event);
  EXPECT_EQ(rewrite(input, workbook.parts[sheet_part], edits), expected);
}

TEST(PartRewriting, SheetNamesFollowRenames) {
  // The new name holds a space, so references to it need single quotes that the old name did
  // without.
  const std::vector<SheetRename> renames = {{"Dupont", "Onglet 1"}};
  // Names are matched with their case, so the second sheet, which differs by its first letter,
  // stays. A range across sheets gets one pair of quotes around both names, before the exclamation
  // mark. A formula that changes is escaped anew, while one without the old name keeps its "less
  // than" sign as a numeric reference. Apostrophes are escaped in the location attribute but
  // written bare in the text of a formula.
  const struct {
    const char* name;
    const char* xml;
    const char* expected;
  } cases[] = {
      {"xl/workbook.xml",
       "<workbook><sheets><sheet name=\"Dupont\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"dupont\" sheetId=\"2\" "
       "r:id=\"rId2\"/></sheets><definedNames><definedName name=\"Zone\">Dupont!$A$1:$B$2</definedName>"
       "</definedNames></workbook>",
       "<workbook><sheets><sheet name=\"Onglet 1\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"dupont\" sheetId=\"2\" "
       "r:id=\"rId2\"/></sheets><definedNames><definedName name=\"Zone\">'Onglet 1'!$A$1:$B$2</definedName>"
       "</definedNames></workbook>"},
      {"xl/worksheets/sheet2.xml",
       "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><f>IF(A2&lt;3,SUM(Dupont!A1:A9),0)</f><v>1</v></c>"
       "<c r=\"B1\"><f>IF(A2&#60;3,B2,0)</f></c></row></sheetData><hyperlinks>"
       "<hyperlink ref=\"A1\" location=\"'Dupont'!A1\"/></hyperlinks></worksheet>",
       "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><f>IF(A2&lt;3,SUM('Onglet 1'!A1:A9),0)</f><v>1</v></c>"
       "<c r=\"B1\"><f>IF(A2&#60;3,B2,0)</f></c></row></sheetData><hyperlinks>"
       "<hyperlink ref=\"A1\" location=\"&apos;Onglet 1&apos;!A1\"/></hyperlinks></worksheet>"},
      {"xl/tables/table1.xml",
       "<table><tableColumns><tableColumn id=\"1\" name=\"Total\"><calculatedColumnFormula>Dupont!A1*2"
       "</calculatedColumnFormula><totalsRowFormula>SUBTOTAL(109,Dupont:Feuil3!A1)</totalsRowFormula>"
       "</tableColumn></tableColumns></table>",
       "<table><tableColumns><tableColumn id=\"1\" name=\"Total\"><calculatedColumnFormula>'Onglet 1'!A1*2"
       "</calculatedColumnFormula><totalsRowFormula>SUBTOTAL(109,'Onglet 1:Feuil3'!A1)</totalsRowFormula>"
       "</tableColumn></tableColumns></table>"},
      {"xl/charts/chart1.xml", "<c:ser><c:tx><c:f>Dupont!$B$1</c:f></c:tx></c:ser>",
       "<c:ser><c:tx><c:f>'Onglet 1'!$B$1</c:f></c:tx></c:ser>"},
      {"xl/pivotCache/pivotCacheDefinition1.xml",
       "<pivotCacheDefinition><cacheSource><worksheetSource ref=\"A1:B3\" sheet=\"Dupont\"/></cacheSource>"
       "</pivotCacheDefinition>",
       "<pivotCacheDefinition><cacheSource><worksheetSource ref=\"A1:B3\" sheet=\"Onglet 1\"/></cacheSource>"
       "</pivotCacheDefinition>"},
  };
  // Renames are passed without a pattern of terms: they reach sheet references by themselves, so
  // they also work where no text is being masked.
  for (const auto& c : cases) EXPECT_EQ(rewrite(c.name, c.xml, renames), c.expected) << c.name;
}

TEST(PartRewriting, PivotCaches) {
  // The cache describes three fields. The names are listed as shared items, while the dates and
  // the phone numbers show through in the minimum and maximum attributes of theirs.
  const std::string definition =
      "<pivotCacheDefinition xmlns=\"urn:main\" r:id=\"rId1\" refreshOnLoad=\"0\" recordCount=\"2\"><cacheFields>"
      "<cacheField name=\"Nom\"><sharedItems count=\"2\"><s v=\"Dupont\"/><s v=\"Martin\"/></sharedItems>"
      "</cacheField><cacheField name=\"Naissance\" numFmtId=\"14\"><sharedItems containsDate=\"1\" "
      "minDate=\"1985-03-12T00:00:00\" maxDate=\"1990-01-01T00:00:00\"/></cacheField><cacheField name=\"Tel\">"
      "<sharedItems containsNumber=\"1\" minValue=\"612345678\" maxValue=\"698765432\"/></cacheField>"
      "</cacheFields></pivotCacheDefinition>";
  // A record points to a shared item by index, so x with v="0" is the first name, but it holds its
  // date and number in full.
  const std::string records =
      "<?xml version=\"1.0\"?>\n<pivotCacheRecords xmlns=\"urn:main\" count=\"2\"><r><x v=\"0\"/>"
      "<d v=\"1985-03-12T00:00:00\"/><n v=\"612345678\"/></r><r><x v=\"1\"/><d v=\"1990-01-01T00:00:00\"/>"
      "<n v=\"698765432\"/></r></pivotCacheRecords>";
  const TermsPattern terms = dupont_pattern();
  // The names pattern cannot match a date or a phone number, so the four bounds are removed
  // outright; shared strings get the mask where a term matches and stay otherwise. refreshOnLoad
  // leaves its old place and is written last as "1": it makes Excel build the cache again from its
  // source, which is needed once the records are emptied.
  EXPECT_EQ(rewrite("xl/pivotCache/pivotCacheDefinition1.xml", definition, {}, terms),
            "<pivotCacheDefinition xmlns=\"urn:main\" r:id=\"rId1\" recordCount=\"2\" refreshOnLoad=\"1\">"
            "<cacheFields><cacheField name=\"Nom\"><sharedItems count=\"2\"><s v=\"" +
                kMask +
                "\"/><s v=\"Martin\"/></sharedItems></cacheField><cacheField name=\"Naissance\" numFmtId=\"14\">"
                "<sharedItems containsDate=\"1\"/></cacheField><cacheField name=\"Tel\">"
                "<sharedItems containsNumber=\"1\"/></cacheField></cacheFields></pivotCacheDefinition>");
  // The rows go although none of them holds a term, and count follows them down to 0. The
  // declaration and the line break before the root stay.
  EXPECT_EQ(rewrite("xl/pivotCache/pivotCacheRecords1.xml", records, {}, terms),
            "<?xml version=\"1.0\"?>\n<pivotCacheRecords xmlns=\"urn:main\" count=\"0\"></pivotCacheRecords>");
  // Without a pattern, as in a restore, both stay as they are.
  EXPECT_EQ(rewrite("xl/pivotCache/pivotCacheDefinition1.xml", definition), definition);
  EXPECT_EQ(rewrite("xl/pivotCache/pivotCacheRecords1.xml", records), records);
}

// Packages repeat text outside the runs a reader edits: filters, chart caches, tooltips,
// alternative texts, validation messages. These copies are changed by searching them for the
// terms, with no edit to point at them. Values that have edits of their own are kept out of the
// search: a worksheet's v and a Word run's text stay as they are here, even though they hold the
// term.
TEST(PartRewriting, CopiesOfTheDataAreSubstituted) {
  const std::string m = kMask;
  // Substitution changes the matched term and leaves the words around it. A CDATA section becomes
  // escaped text if something in it changes and stays CDATA if not; a changed formula has bare
  // double quotes even where it was read with entities. The same attribute may be text or a key:
  // "name" is masked on a slide's shape but kept on a sheet, a table column or a bookmark, because
  // formulas and links find these by name and would break.
  const struct {
    const char* why;
    const char* name;
    std::string xml;
    std::string expected;
  } cases[] = {
      {"filter values and a conditional format's value", "xl/worksheets/sheet1.xml",
       "<autoFilter><filters><filter val=\"Dupont\"/></filters><customFilters><customFilter operator=\"equal\" "
       "val=\"Dupont\"/></customFilters><cfvo val=\"Dupont\"/></autoFilter>",
       "<autoFilter><filters><filter val=\"" + m + "\"/></filters><customFilters><customFilter operator=\"equal\" "
       "val=\"" + m + "\"/></customFilters><cfvo val=\"" + m + "\"/></autoFilter>"},
      {"a chart of a workbook", "xl/charts/chart1.xml", "<c:pt idx=\"0\"><c:v>Jean Dupont</c:v></c:pt>",
       "<c:pt idx=\"0\"><c:v>Jean " + m + "</c:v></c:pt>"},
      {"a chart of a Word document", "word/charts/chart1.xml", "<c:pt><c:v>Dupont</c:v></c:pt>",
       "<c:pt><c:v>" + m + "</c:v></c:pt>"},
      {"a chart of a presentation", "ppt/charts/chart2.xml", "<c:pt><c:v>Dupont</c:v></c:pt>",
       "<c:pt><c:v>" + m + "</c:v></c:pt>"},
      {"a chartEx point holds its text", "xl/charts/chartEx1.xml",
       "<cx:lvl><cx:pt idx=\"0\">Dupont</cx:pt></cx:lvl>", "<cx:lvl><cx:pt idx=\"0\">" + m + "</cx:pt></cx:lvl>"},
      {"the value of a worksheet changes only through its block", "xl/worksheets/sheet1.xml",
       "<c r=\"A1\" t=\"str\"><f>B1</f><v>Dupont</v></c>", "<c r=\"A1\" t=\"str\"><f>B1</f><v>Dupont</v></c>"},
      {"an external link's cached cell", "xl/externalLinks/externalLink1.xml",
       "<cell r=\"A1\" t=\"str\"><v>Dupont</v></cell>", "<cell r=\"A1\" t=\"str\"><v>" + m + "</v></cell>"},
      {"CDATA in a cached value", "xl/charts/chart1.xml", "<c:v><![CDATA[Dupont & fils]]></c:v>",
       "<c:v>" + m + " &amp; fils</c:v>"},
      {"CDATA in a cached value, unchanged", "xl/charts/chart1.xml", "<c:v><![CDATA[Martin & fils]]></c:v>",
       "<c:v><![CDATA[Martin & fils]]></c:v>"},
      {"CDATA in a formula", "xl/worksheets/sheet1.xml", "<f><![CDATA[IF(A1=\"Dupont\",1,0)]]></f>",
       "<f>IF(A1=\"" + m + "\",1,0)</f>"},
      {"a formula literal", "xl/worksheets/sheet1.xml", "<f>IF(A1=&quot;Dupont&quot;,1,0)</f>",
       "<f>IF(A1=\"" + m + "\",1,0)</f>"},
      {"alternative text of a picture", "word/document.xml",
       "<wp:docPr id=\"1\" name=\"Image 1\" descr=\"Photo de Dupont\" title=\"Dupont\"/>",
       "<wp:docPr id=\"1\" name=\"Image 1\" descr=\"Photo de " + m + "\" title=\"" + m + "\"/>"},
      {"alternative text and name of a shape", "ppt/slides/slide1.xml",
       "<p:cNvPr id=\"2\" name=\"Dupont.jpg\" descr=\"Dupont\"/>",
       "<p:cNvPr id=\"2\" name=\"" + m + ".jpg\" descr=\"" + m + "\"/>"},
      {"a Word hyperlink's tooltip", "word/document.xml",
       "<w:hyperlink r:id=\"rId1\" w:tooltip=\"\u00c9crire \u00e0 Dupont\"/>",
       "<w:hyperlink r:id=\"rId1\" w:tooltip=\"\u00c9crire \u00e0 " + m + "\"/>"},
      {"a workbook hyperlink's tooltip and display", "xl/worksheets/sheet1.xml",
       "<hyperlink ref=\"A1\" tooltip=\"Dupont\" display=\"Dupont &amp; fils\"/>",
       "<hyperlink ref=\"A1\" tooltip=\"" + m + "\" display=\"" + m + " &amp; fils\"/>"},
      {"a drawing hyperlink's tooltip", "ppt/slides/slide1.xml", "<a:hlinkClick r:id=\"rId2\" tooltip=\"Dupont\"/>",
       "<a:hlinkClick r:id=\"rId2\" tooltip=\"" + m + "\"/>"},
      {"a simple field's code", "word/document.xml", "<w:fldSimple w:instr=\" MERGEFIELD Dupont \"></w:fldSimple>",
       "<w:fldSimple w:instr=\" MERGEFIELD " + m + " \"></w:fldSimple>"},
      {"the texts of a data validation", "xl/worksheets/sheet1.xml",
       "<dataValidation type=\"list\" promptTitle=\"Dupont\" prompt=\"Choisir Dupont\" errorTitle=\"Dupont\" "
       "error=\"Pas Dupont\" sqref=\"A1\"><formula1>\"Dupont,Martin\"</formula1></dataValidation>",
       "<dataValidation type=\"list\" promptTitle=\"" + m + "\" prompt=\"Choisir " + m + "\" errorTitle=\"" + m +
           "\" error=\"Pas " + m + "\" sqref=\"A1\"><formula1>\"" + m + ",Martin\"</formula1></dataValidation>"},
      {"a form field's default text, not its name", "word/document.xml",
       "<w:ffData><w:name w:val=\"Dupont\"/><w:textInput><w:default w:val=\"Dupont\"/></w:textInput>"
       "<w:checkBox><w:default w:val=\"Dupont\"/></w:checkBox></w:ffData>",
       "<w:ffData><w:name w:val=\"Dupont\"/><w:textInput><w:default w:val=\"" + m + "\"/></w:textInput>"
       "<w:checkBox><w:default w:val=\"" + m + "\"/></w:checkBox></w:ffData>"},
      {"texts outside the zones: a content control's title, a slide tag, a chart title's cache",
       "word/document.xml",
       "<w:sdtPr><w:alias w:val=\"Dupont\"/><w:tag w:val=\"client Dupont\"/></w:sdtPr><p:tag name=\"n\" "
       "val=\"Dupont\"/><c:tx><c:strRef><c:f>Feuil1!$A$1</c:f></c:strRef></c:tx><c:formatCode>Dupont</c:formatCode>",
       "<w:sdtPr><w:alias w:val=\"" + m + "\"/><w:tag w:val=\"client " + m + "\"/></w:sdtPr><p:tag name=\"n\" val=\"" +
           m + "\"/><c:tx><c:strRef><c:f>Feuil1!$A$1</c:f></c:strRef></c:tx><c:formatCode>" + m +
           "</c:formatCode>"},
      {"names other parts refer to, relationship ids, references and numbers stay", "xl/workbook.xml",
       "<sheet name=\"Dupont\" r:id=\"Dupont\"/><definedName name=\"Dupont\">A1</definedName>"
       "<w:bookmarkStart w:id=\"1\" w:name=\"Dupont\"/><w:hyperlink w:anchor=\"Dupont\"/>"
       "<table name=\"Dupont\" displayName=\"Dupont\"><tableColumn name=\"Dupont\"/></table>"
       "<x xmlns:d=\"urn:Dupont\"/><c r=\"Dupont\"><v>1</v></c><w:t>Dupont</w:t>",
       "<sheet name=\"Dupont\" r:id=\"Dupont\"/><definedName name=\"Dupont\">A1</definedName>"
       "<w:bookmarkStart w:id=\"1\" w:name=\"Dupont\"/><w:hyperlink w:anchor=\"Dupont\"/>"
       "<table name=\"Dupont\" displayName=\"Dupont\"><tableColumn name=\"Dupont\"/></table>"
       "<x xmlns:d=\"urn:Dupont\"/><c r=\"Dupont\"><v>1</v></c><w:t>Dupont</w:t>"},
      {"the folder the workbook was saved in", "xl/workbook.xml",
       "<mc:Choice><x15ac:absPath url=\"/Users/jean.dupont/Documents/\"/></mc:Choice>",
       "<mc:Choice><x15ac:absPath url=\"\"/></mc:Choice>"},
  };
  const TermsPattern terms = dupont_pattern();
  // The folder path in the last case is emptied as a whole rather than searched, so its other
  // folder names go too.
  for (const auto& c : cases) {
    // Several inputs have more than one top-level element, which XML does not allow, so a root is
    // put around them.
    const std::string xml = "<root>" + c.xml + "</root>";
    EXPECT_EQ(rewrite(c.name, xml, {}, terms), "<root>" + c.expected + "</root>") << c.why;
  }
}

}  // namespace
}  // namespace vq::office
