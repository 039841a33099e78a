/*
 * Checks read_xml_part, which turns the markup of one office part into a flat list of events and
 * appends the text zones it finds to a list the caller owns. Most cases go through the read
 * helper, which fixes the part's name, label and number so that a case varies the kind and the
 * markup alone. Events are compared field by field, written back with append_event and queried
 * with get_attribute and unescape_text. Zones are compared by their text, then by pieces, shared
 * index, cell and label. The zone list is shared between reads: a successful read adds after what
 * is there, a failed one leaves its size unchanged.
 */
#include "vq/office/xml_part.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace vq::office {
namespace {

using Kind = XmlEventKind;

// The name given here opens the error messages the tests expect, and 3 is the part number that
// comes back in zone.part. A test that needs another name, label or number calls read_xml_part
// itself.
std::expected<XmlPart, std::string> read(std::uint8_t kind, std::string_view xml, std::vector<TextSegment>& zones) {
  return read_xml_part(kind, "word/document.xml", xml, "Document", 3, zones);
}

// Keeps the order of the zones, which the cases check along with the texts: an inner paragraph
// must come before the one that holds it.
std::vector<std::string> zone_texts(const std::vector<TextSegment>& zones) {
  std::vector<std::string> texts;
  for (const TextSegment& zone : zones) texts.push_back(zone.text());
  return texts;
}

TEST(XmlPart, KeepsEveryEventAsWritten) {
  std::vector<TextSegment> zones;
  // The byte order mark at the start must give no event, and the > inside the quotes of x='1>2'
  // must not end the tag.
  const auto part = read(0,
                         "\xEF\xBB\xBF<?xml version=\"1.0\"?><!--c--><a x='1>2'>t&nbsp;<![CDATA[<b>]]><?pi d?>"
                         "<e/><e y=\"\"/></a >",
                         zones);
  ASSERT_TRUE(part.has_value()) << part.error();
  // The last number is the length of the tag's name: 1 for a and e, 0 for events without a tag
  // name, the processing instruction included. References stay unresolved in an event, so &nbsp;
  // is kept as it stands.
  const std::vector<XmlEvent> expected{
      {Kind::Declaration, "xml version=\"1.0\"", 0},
      {Kind::Comment, "c", 0},
      {Kind::StartTag, "a x='1>2'", 1},
      {Kind::Text, "t&nbsp;", 0},
      {Kind::CData, "<b>", 0},
      {Kind::ProcessingInstruction, "pi d", 0},
      {Kind::EmptyTag, "e", 1},
      {Kind::EmptyTag, "e y=\"\"", 1},
      {Kind::EndTag, "a", 1},
  };
  EXPECT_EQ(part->events, expected);
  EXPECT_EQ(part->name, "word/document.xml");
  // Writing the events back gives the input again, less the byte order mark and the blank in the
  // end tag, neither of which an event keeps.
  std::string written;
  for (const XmlEvent& event : part->events) append_event(written, event);
  EXPECT_EQ(written, "<?xml version=\"1.0\"?><!--c--><a x='1>2'>t&nbsp;<![CDATA[<b>]]><?pi d?><e/><e y=\"\"/></a>");
}

// Offsets count bytes up to the start of the construct at fault, not to where reading stopped:
// <w:p> and <w:r> take five bytes each, so the wrong end tag is at 10. In <a b="x> the open quote
// takes in the >, so the tag at 0 is the one reported as unclosed. The refusal of a document type
// names no offset.
TEST(XmlPart, UnreadableMarkupFails) {
  struct Case {
    const char* xml;
    const char* detail;
  } cases[] = {
      {"<w:p><w:r></w:p>", "balise de fin \u00ab w:p \u00bb au lieu de \u00ab w:r \u00bb \u00e0 l'octet 10"},
      {"<a/></a>", "balise de fin \u00ab a \u00bb sans \u00e9l\u00e9ment ouvert \u00e0 l'octet 4"},
      {"<a><!-- x", "commentaire non ferm\u00e9 \u00e0 l'octet 3"},
      {"<a><![CDATA[x", "section CDATA non ferm\u00e9e \u00e0 l'octet 3"},
      {"<a><?pi", "instruction de traitement non ferm\u00e9e \u00e0 l'octet 3"},
      {"<a b=\"x>", "balise non ferm\u00e9e \u00e0 l'octet 0"},
      {"<a></a", "balise de fin non ferm\u00e9e \u00e0 l'octet 3"},
      {"<!DOCTYPE a [<!ENTITY n \"Jean Dupont\">]><a>&n;</a>", "d\u00e9claration de type de document refus\u00e9e"},
  };
  for (const Case& c : cases) {
    // One zone is there before the read, so a size of 1 afterwards shows both that the failed part
    // added nothing and that the list was not emptied.
    std::vector<TextSegment> zones{TextSegment{}};
    const auto part = read(0, c.xml, zones);
    ASSERT_FALSE(part.has_value()) << c.xml;
    EXPECT_EQ(part.error(), std::string("word/document.xml : XML illisible (") + c.detail + ")") << c.xml;
    EXPECT_EQ(zones.size(), 1u) << "zones of the failed part are dropped: " << c.xml;
  }
}

// An event keeps a name's length in 24 bits: a longer name is refused
// rather than cut.
TEST(XmlPart, NamesLongerThanAnEventKeepsAreRefused) {
  // The limit itself is accepted; one letter more is refused.
  const std::string name(XmlEvent::kMaxNameLength, 'n');
  std::vector<TextSegment> zones;
  const auto kept = read(0, "<" + name + " a=\"1\"/>", zones);
  ASSERT_TRUE(kept.has_value()) << kept.error();
  EXPECT_EQ(kept->events[0].qualified_name(), name);
  // Finding the attribute shows that the end of the name is still known when the name is as long
  // as an event can hold.
  EXPECT_EQ(get_attribute(kept->events[0], "a"), "1");
  const std::string longer = name + "n";
  // Start and end tags are both checked. The long end tag does not match the open a either, yet
  // the message is about its length, so that check comes before the comparison of names. Its
  // offset is 3, the length of <a>.
  const struct {
    std::string xml;
    const char* detail;
  } cases[] = {
      {"<" + longer + ">", "nom de balise d\u00e9mesur\u00e9 \u00e0 l'octet 0"},
      {"<a></" + longer + ">", "nom de balise d\u00e9mesur\u00e9 \u00e0 l'octet 3"},
  };
  for (const auto& c : cases) {
    const auto part = read(0, c.xml, zones);
    ASSERT_FALSE(part.has_value());
    EXPECT_EQ(part.error(), std::string("word/document.xml : XML illisible (") + c.detail + ")") << c.detail;
  }
}

TEST(XmlPart, AcceptsWhatOfficeReadersAccept) {
  std::vector<TextSegment> zones;
  const auto part = read(0, "<w:p><w:r><w:t>a &nbsp; \xFF b</w:t>", zones);
  ASSERT_TRUE(part.has_value()) << part.error();
  // The five events are three start tags, the text and one end tag. No end tags are made up for
  // w:p and w:r, still open where the markup stops, yet the paragraph gives its zone.
  EXPECT_EQ(part->events.size(), 5u);
  EXPECT_EQ(zone_texts(zones), (std::vector<std::string>{"a &nbsp; \uFFFD b"}));
}

TEST(XmlPart, AttributesAndText) {
  struct Case {
    const char* tag;      // content of a start tag
    const char* name;
    // No value stands for two results: no attribute of that name, and a value whose references
    // cannot be resolved, such as &nbsp;. Text differs there: unescape_text gives it back as
    // written.
    std::optional<std::string> value;
  } attributes[] = {
      {"c r=\"B7\" t='s'", "r", "B7"},
      {"c r=\"B7\" t='s'", "t", "s"},
      {"c x:r=\"A1\" r=\"B2\"", "r", "A1"},  // the first match, by local name
      {"c x:r=\"A1\"", "x:r", "A1"},
      {"c v=\"a&amp;b&#233;&#x20AC;\"", "v", "a&b\u00e9\u20ac"},
      {"c v=\"&nbsp;\"", "v", std::nullopt},
      {"c broken r=\"C3\"", "r", "C3"},  // a word without a value is skipped
      {"c = r=\"C3\"", "r", "C3"},
      {"c rr=\"X\"", "r", std::nullopt},
      {"r", "r", std::nullopt},  // the tag's own name is no attribute
  };
  for (const auto& c : attributes) {
    // The name length is given by hand and is 1 because the tags in these rows are named c or r. A
    // row with a longer name would need its own length, since attributes are looked for after the
    // name.
    const XmlEvent tag{Kind::StartTag, c.tag, 1};
    EXPECT_EQ(get_attribute(tag, c.name), c.value) << c.tag << " / " << c.name;
  }

  // References are resolved all together or not at all. An unknown name, character 0, a surrogate
  // or a malformed byte leaves the others unresolved too, so &amp; beside &#0; stays &amp;. The
  // malformed byte itself becomes U+FFFD.
  struct TextCase {
    const char* raw;
    const char* text;
  } texts[] = {
      {"a&amp;b", "a&b"},
      {"&lt;&gt;&apos;&quot;", "<>'\""},
      {"&#233;&#xE9;", "\u00e9\u00e9"},
      {"a&nbsp;b &amp;", "a&nbsp;b &amp;"},  // one unknown entity: all taken as written
      {"&#0; &amp;", "&#0; &amp;"},
      {"&#xD800;", "&#xD800;"},
      {"x & y", "x & y"},
      {"\xC3\xA9&amp;\xC3", "\u00e9&amp;\uFFFD"},
      {"a\xFF", "a\uFFFD"},  // a stray byte needs no reference to be refused
  };
  for (const auto& c : texts) {
    EXPECT_EQ(unescape_text(XmlEvent{Kind::Text, c.raw, 0}), c.text) << c.raw;
  }
}

// In the cases below, kind 0 goes with Word markup, 1 with workbook markup and 2 with presentation
// markup. The same element can count in one and not in another, as w:text and p:text show.
struct ZoneCase {
  std::uint8_t kind;
  const char* xml;
  std::vector<std::string> texts;
  const char* why;
};

// Zones come in the order their elements close. Text under w:del or w:moveFrom is set aside and
// put after the paragraph's running text, each deletion or move behind a line feed: Dup, deleted
// p, ont, moved Lyon reads Dupont, p, Lyon. A w:delText outside w:del stays in place, as in "ab c
// ".
TEST(XmlPart, ZoneTexts) {
  // In print headers a line feed parts codes from text. In the longest footer, &L, the font and
  // &12 follow one another and make one piece, while the 12 after &R is street text. Both &K codes
  // take six characters, 00FF00 and 01+049, leaving x and y as text.
  const ZoneCase cases[] = {
      {0, "<w:p><w:r><w:tab/></w:r></w:p><w:p><w:br/></w:p>", {}, "a tab or a break alone gives no zone"},
      {0, "<w:p><w:pPr><w:tabs><w:tab w:val=\"left\"/><w:tab/></w:tabs></w:pPr><w:r><w:t>x</w:t></w:r></w:p>",
       {"\t\tx"}, "tab stops of the paragraph properties count"},
      {0, "<w:p><w:r><w:t>a</w:t><w:br></w:br><w:t>b</w:t></w:r></w:p>", {"ab"},
       "a break with content inserts nothing"},
      {0, "<w:p><w:r><w:t>a</w:t><w:delText>b</w:delText><w:instrText> c </w:instrText></w:r></w:p>",
       {"ab c "}, "deleted text and field codes in paragraph order"},
      {0, "<w:p><w:r><w:t>a</w:t></w:r><w:r><w:delInstrText>MERGEFIELD</w:delInstrText></w:r></w:p>",
       {"aMERGEFIELD"}, "deleted field codes too"},
      {0,
       "<w:p><w:r><w:t xml:space=\"preserve\">Le dossier de </w:t></w:r><w:del><w:r><w:delText>Paul </w:delText>"
       "</w:r><w:r><w:delText>Girardin</w:delText></w:r></w:del><w:ins><w:r><w:t>Anne Verlac</w:t></w:r></w:ins>"
       "<w:r><w:t xml:space=\"preserve\"> est complet</w:t></w:r></w:p>",
       {"Le dossier de Anne Verlac est complet\nPaul Girardin"},
       "a deletion follows the paragraph's text behind a break, its runs together; the insertion reads in place"},
      {0, "<w:p><w:r><w:t>Dup</w:t></w:r><w:del><w:r><w:delText>p</w:delText></w:r></w:del><w:r><w:t>ont</w:t>"
          "</w:r><w:moveFrom><w:r><w:t>Lyon</w:t></w:r></w:moveFrom></w:p>",
       {"Dupont\np\nLyon"}, "a word a deletion cut stays whole; each deletion and move stands alone"},
      {0, "<w:p><w:del><w:r><w:delText>Tout</w:delText></w:r></w:del></w:p>", {"Tout"},
       "a paragraph all deleted does not start with a break"},
      {0, "<w:p><w:r><w:t>out</w:t><w:pict><w:p><w:r><w:t>in</w:t></w:r></w:p></w:pict></w:r></w:p>",
       {"in", "out"}, "an inner paragraph closes first and keeps its runs"},
      {0, "<w:p><w:r><w:t xml:space=\"preserve\"> a  </w:t></w:r><w:r>x</w:r></w:p>", {" a  "},
       "blanks kept; text outside a run element is not read"},
      {0, "<w:p><w:r><w:t><![CDATA[Jean <Dupont>]]></w:t></w:r></w:p>", {"Jean <Dupont>"},
       "a CDATA section inside a run is its text, taken literally"},
      {0, "<w:p><![CDATA[hors]]><w:r><w:t>x</w:t></w:r></w:p>", {"x"}, "a CDATA section outside a run is not"},
      {0, "<w:body><w:p><w:r><w:t>a</w:t></w:r></w:p><w:p><w:r><w:t>b</w:t><w:p><w:r><w:t>c", {"a", "c", "b"},
       "a part cut inside paragraphs closes them innermost first"},
      {0, "<w:p><w:r><w:t>a", {"a"}, "a part cut inside its only paragraph"},
      {2, "<p:cmLst><p:cm authorId=\"0\"><p:text>Relire avec Jean</p:text></p:cm></p:cmLst>",
       {"Relire avec Jean"}, "older presentation comments hold their text in p:text"},
      {0, "<w:text>x</w:text>", {}, "text is a zone but no run element in Word"},
      {1, "<x:sst><x:si><x:t>x</x:t><x:rPh sb=\"0\" eb=\"1\"><x:t>ph</x:t></x:rPh></x:si></x:sst>", {"ph", "x"},
       "a phonetic run is a zone of its own, not part of the item's text"},
      {1, "<headerFooter><oddHeader>&amp;LNom &amp;P</oddHeader></headerFooter>", {"&L\nNom \n&P"},
       "print header codes with entities resolved, set apart from the text"},
      {1,
       "<headerFooter><oddFooter>&amp;L&amp;\"Arial,Gras\"&amp;12Jean Dupont&amp;R12 rue Carnot &amp;&amp; fils"
       "&amp;K00FF00x&amp;K01+049y&amp;Qz</oddFooter></headerFooter>",
       {"&L&\"Arial,Gras\"&12\nJean Dupont\n&R\n12 rue Carnot && fils\n&K00FF00\nx\n&K01+049\ny&Qz"},
       "codes that follow one another are one piece; && and an unknown code are text"},
  };
  for (const ZoneCase& c : cases) {
    // The list starts empty for each case, since a read appends to it.
    std::vector<TextSegment> zones;
    const auto part = read(c.kind, c.xml, zones);
    ASSERT_TRUE(part.has_value()) << c.why << ": " << part.error();
    EXPECT_EQ(zone_texts(zones), c.texts) << c.why;
  }
}

TEST(XmlPart, PiecesCarryTheirOwnEvents) {
  std::vector<TextSegment> zones{TextSegment{}};
  const auto part = read(0, "<w:p><w:r><w:t>abc</w:t><w:tab/><w:t>def</w:t></w:r></w:p>", zones);
  ASSERT_TRUE(part.has_value());
  ASSERT_EQ(zones.size(), 2u) << "zones are appended after those already there";
  const TextSegment& zone = zones[1];
  // The number is the index of the piece's event in part->events. Three start tags come first, so
  // abc is event 3; its end tag, the tab and the next start tag are 4 to 6, so def is event 7. The
  // inserted tab is no event's text and holds 0.
  const std::vector<TextPiece> expected{
      {TextPiece::Kind::Run, 3, "abc"}, {TextPiece::Kind::Inserted, 0, "\t"}, {TextPiece::Kind::Run, 7, "def"}};
  EXPECT_EQ(zone.pieces, expected);
  EXPECT_EQ(part->events[3].content(), "abc");
  EXPECT_EQ(part->events[7].content(), "def");
  EXPECT_EQ(zone.label, "Document");
  EXPECT_EQ(zone.part, 3u);
  // Unset differs from 0 here, because 0 is the valid index of the first shared string.
  EXPECT_EQ(zone.shared_index, std::nullopt);
  EXPECT_EQ(zone.cell, std::nullopt);
}

// A part's events view its own copy of the bytes: the buffer it was read
// from may change or go, and a copy of the part outlives the original.
TEST(XmlPart, EventsOutliveTheBytesTheyWereReadFrom) {
  const std::string markup = "<w:p><w:r><w:t>Jean &amp; Marie</w:t></w:r></w:p>";
  std::string buffer = markup;
  std::vector<TextSegment> zones;
  auto original = std::make_unique<XmlPart>(*read(0, buffer, zones));
  // Overwriting comes before freeing: a view still pointing into the buffer would then read x
  // instead of old bytes that happen to survive. shrink_to_fit is a request the library may
  // ignore, so it could not show this alone.
  std::fill(buffer.begin(), buffer.end(), 'x');
  buffer.clear();
  buffer.shrink_to_fit();
  // The copy is made while the original lives and read after it is gone. If copying kept views
  // into storage that the original frees, the loop below would read released memory.
  const XmlPart copy = *original;
  original.reset();
  std::string written;
  for (const XmlEvent& event : copy.events) append_event(written, event);
  EXPECT_EQ(written, markup);
  EXPECT_EQ(copy.events[3].content(), "Jean &amp; Marie");
  ASSERT_EQ(zones.size(), 1u);
  // The zone holds the resolved text while the event above still holds &amp;.
  EXPECT_EQ(zones[0].text(), "Jean & Marie");
}

TEST(XmlPart, WorkbookZonesCarrySharedIndexCellAndLabel) {
  std::vector<TextSegment> shared;
  ASSERT_TRUE(read_xml_part(1, "xl/sharedStrings.xml", "<sst><si><t>x</t></si><si/><si><t>y</t></si></sst>",
                            "Cellules", 0, shared));
  // The empty si gives no zone but still takes a number, so y has index 2 and not 1. Cells refer
  // to shared strings by position, and skipping it would shift the ones that follow.
  ASSERT_EQ(shared.size(), 2u);
  EXPECT_EQ(shared[0].shared_index, 0u);
  EXPECT_EQ(shared[1].shared_index, 2u);

  std::vector<TextSegment> sheet;
  ASSERT_TRUE(read_xml_part(1, "xl/worksheets/sheet1.xml",
                            "<sheetData><row><c r=\"B7\" t=\"inlineStr\"><is><t>x</t></is></c>"
                            "<c t=\"inlineStr\"><is><t>y</t></is></c></row></sheetData>"
                            "<headerFooter><oddFooter>p</oddFooter></headerFooter>",
                            "Feuille 1", 1, sheet));
  // Two cells and the print footer, in document order. The second cell has no reference and gets
  // none worked out from its neighbour.
  ASSERT_EQ(sheet.size(), 3u);
  EXPECT_EQ(sheet[0].cell, "B7");
  EXPECT_EQ(sheet[1].cell, std::nullopt) << "a cell without r";
  EXPECT_EQ(sheet[0].label, "Feuille 1");
  // Print headers and footers replace the label passed in with their own, but keep the part
  // number.
  EXPECT_EQ(sheet[2].label, "En-t\u00eates et pieds de page d'impression");
  EXPECT_EQ(sheet[2].part, 1u);
}

}  // namespace
}  // namespace vq::office
