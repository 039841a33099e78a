/*
 * Checks the reader that turns an Office package or a text file into labelled blocks of text, or
 * into a French error message. A kind number given with the bytes picks the reading: 0 for Word, 1
 * for a workbook, 2 for a presentation, 3 for plain text. The first two tests run tables of
 * inputs, one expecting an exact list of blocks, the other a refusal with a set message. The later
 * ones look at the package behind the document, at its entries, parts and segments, and at how
 * blocks are numbered from them.
 */
#include "vq/office/office_document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <zlib.h>

#include "package_fixtures.h"

namespace vq::office {
namespace {

using testing::bytes_of;
using testing::FixtureEntry;
using testing::word_package;
using testing::zip_package;

using LabelledText = std::pair<std::string, std::string>;

// Drops the block's index, so the rows compare label, text and order;
// WorkbookBlocksEndWithSheetNames checks the numbering.
std::vector<LabelledText> labelled_blocks(const OfficeDocument& document) {
  std::vector<LabelledText> out;
  for (const records::Block& block : document_blocks(document)) out.emplace_back(block.label, block.text);
  return out;
}

// Pastes the paragraphs in as raw markup with no escaping, which lets a case pass CDATA or an
// entity reference straight to the XML parser.
std::string body(std::string_view paragraphs) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
         "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
         std::string(paragraphs) + "</w:body></w:document>";
}

std::string paragraph(std::string_view text) { return "<w:p><w:r><w:t>" + std::string(text) + "</w:t></w:r></w:p>"; }

struct DocumentCase {
  std::uint8_t kind;
  std::vector<std::byte> bytes;
  std::vector<LabelledText> blocks;
  const char* why;
};

// Each row was read wrongly, or not at all, by the plain reading of the
// package conventions.
TEST(OfficeDocument, ReadsWhatOfficeShows) {
  // Relative targets count from word/, the folder of the main part, so `../extra/header1.xml`
  // means extra/header1.xml, while a leading slash counts from the package root. Only rId1 and
  // rId2 lead to blocks. The customXml part gives none though a relationship reaches it, the
  // external target gives none though an entry called outside.xml exists, and the last target
  // climbs above the root.
  const std::string rels =
      "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" Target=\"../extra/header1.xml\"/>"
      "<Relationship Id=\"rId2\" Target=\"/shared/note.xml\"/>"
      "<Relationship Id=\"rId3\" Target=\"../customXml/item1.xml\"/>"
      "<Relationship Id=\"rId4\" Target=\"../outside.xml\" TargetMode=\"External\"/>"
      "<Relationship Id=\"rId5\" Target=\"../../../etc/passwd.xml\"/></Relationships>";
  // Byte 0x92 is a curly apostrophe in Windows-1252 and 0xE9 is é; the bytes are not valid UTF-8.
  // The UTF-16 row gives its length, 10 (a two-byte mark and four letters of two bytes), since a
  // plain literal would end at the first zero byte. In the last row extra/header2.xml has no
  // relationship and yields nothing, and the block of shared/note.xml comes first although the
  // relationships and the archive both list extra/header1.xml before it.
  const DocumentCase cases[] = {
      {3, bytes_of("l\x92\xE9t\xE9"), {{"", "l\u2019\u00e9t\u00e9"}}, "a Windows-1252 text file"},
      {3, bytes_of(std::string("\xFF\xFEJ\0e\0a\0n\0", 10)), {{"", "Jean"}}, "a UTF-16 text file with its mark"},
      {0, word_package(body("<w:p><w:r><w:t><![CDATA[Jean & Dupont]]></w:t></w:r></w:p>")),
       {{"Document", "Jean & Dupont"}}, "a CDATA run becomes a block"},
      {0, word_package("<w:document><w:body>" + paragraph("Bonjour") + "<w:p><w:r><w:t>Jean Dupont"),
       {{"Document", "Bonjour"}, {"Document", "Jean Dupont"}}, "a part cut inside a paragraph keeps it"},
      {2,
       zip_package({{"ppt/presentation.xml", "<p:presentation/>"},
                    {"ppt/comments/comment1.xml",
                     "<p:cmLst><p:cm authorId=\"0\"><p:text>Revoir avec Jean Dupont</p:text></p:cm></p:cmLst>"}}),
       {{"Commentaires", "Revoir avec Jean Dupont"}}, "an older presentation comment"},
      {0, word_package(body(paragraph("corps")), {{"word/footnotes.XML", "<w:footnotes>" + paragraph("note") + "</w:footnotes>"}}),
       {{"Document", "corps"}, {"Notes de bas de page", "note"}}, "a part name in upper case"},
      {0, zip_package({{"WORD/Document.XML", body(paragraph("corps"))}}), {{"Document", "corps"}},
       "the main part found in any case"},
      {0,
       word_package(body(paragraph("corps")),
                    {{"word/_rels/document.xml.rels", rels},
                     {"extra/header1.xml", "<w:hdr>" + paragraph("en-t\u00eate") + "</w:hdr>"},
                     {"shared/note.xml", "<w:hdr>" + paragraph("partag\u00e9") + "</w:hdr>"},
                     {"customXml/item1.xml", "<b:Sources><w:t>source</w:t></b:Sources>"},
                     {"outside.xml", "<w:p><w:t>dehors</w:t></w:p>"},
                     {"extra/header2.xml", "<w:hdr>" + paragraph("sans relation") + "</w:hdr>"}}),
       {{"Document", "corps"}, {"Autre contenu", "partag\u00e9"}, {"Autre contenu", "en-t\u00eate"}},
       "parts outside word/ that the main part's relationships reach"},
  };
  for (const DocumentCase& c : cases) {
    auto document = open_office_document(c.bytes, c.kind);
    // ASSERT leaves the test at once, because the lines below dereference the document. The
    // streamed part runs only on failure, so error() is not asked of a document that opened.
    ASSERT_TRUE(document.has_value()) << c.why << ": " << document.error();
    EXPECT_EQ(labelled_blocks(*document), c.blocks) << c.why;
    // Goes one step past the end on purpose: with two blocks, i takes 0, 1 and 2, and index 2 must
    // give no value.
    for (std::size_t i = 0; i <= c.blocks.size(); ++i) {
      const auto text = document_block_text(*document, i);
      if (i < c.blocks.size()) {
        EXPECT_EQ(text, c.blocks[i].second) << c.why << ", block " << i;
      } else {
        EXPECT_FALSE(text.has_value()) << c.why << ": a block past the last";
      }
    }
  }
}

// The bytes with one bit flipped at `shift` bytes from the first occurrence
// of `inside`.
std::vector<std::byte> flipped(std::vector<std::byte> bytes, std::string_view inside, std::ptrdiff_t shift = 0) {
  const auto* begin = reinterpret_cast<const char*>(bytes.data());
  const std::string_view view(begin, bytes.size());
  // The first match matters: a ZIP archive holds an entry's name in its local header and again in
  // the central directory at the end, and the negative shift is meant for the local one.
  const std::size_t at = view.find(inside);
  // A text that is not found, for instance because the entry was compressed, must stop the test:
  // npos is no usable offset.
  if (at == std::string_view::npos) throw std::runtime_error("data not found");
  // The sum is signed since `shift` can be negative. Flipping the lowest bit turns the P of
  // PNGDATA, 0x50, into 0x51.
  bytes[static_cast<std::size_t>(static_cast<std::ptrdiff_t>(at) + shift)] ^= std::byte{0x01};
  return bytes;
}

TEST(OfficeDocument, Failures) {
  const std::string not_office =
      "Ce fichier n'est pas un document Office valide (archive illisible). S'il est prot\u00e9g\u00e9 par un mot "
      "de passe, retirez la protection puis r\u00e9essayez.";
  // Ends at the opening bracket, so the parser's own detail can change without breaking these
  // rows.
  const std::string unreadable = "word/document.xml : XML illisible (";
  struct Case {
    std::uint8_t kind;
    std::vector<std::byte> bytes;
    std::string message;  // the whole message, or its start when it ends with '('
    const char* why;
  };
  // One bad entry refuses the whole document, even a picture that holds no text. The damaged
  // header row relies on the ZIP layout: the two-byte name length sits four bytes before the name,
  // and the name has 21 characters, so 0x15 becomes 0x14 and the data is taken from one byte too
  // early, which the checksum catches. The XML rows mark the limit of tolerance: a part cut short
  // inside a paragraph is read in the test above, but a mismatched end tag or an unclosed comment
  // is an error.
  const Case cases[] = {
      {0, bytes_of("PK\x03\x04 pas une archive"), not_office, "bytes that are no ZIP archive"},
      {0, {}, not_office, "no bytes at all"},
      {0,
       flipped(word_package(body(paragraph("x")), {{"word/media/image1.png", "PNGDATA-PNGDATA", true}}),
               "PNGDATA-PNGDATA"),
       "Archive : entr\u00e9e \u00ab word/media/image1.png \u00bb : somme de contr\u00f4le incorrecte",
       "a checksum mismatch in an entry that is no text part"},
      {0,
       flipped(word_package(body(paragraph("x")), {{"word/media/image1.png", "PNGDATA", true}}),
               "word/media/image1.png", -4),
       "Archive : entr\u00e9e \u00ab word/media/image1.png \u00bb : somme de contr\u00f4le incorrecte",
       "a local header whose name length is damaged: the data is read from the wrong place"},
      {0, word_package(body(paragraph("x")), {{"word/media/image1.png", "secret", false, "motdepasse"}}),
       "Archive : entr\u00e9e \u00ab word/media/image1.png \u00bb : entr\u00e9e chiffr\u00e9e", "an encrypted entry"},
      {1, word_package(body(paragraph("x"))),
       "Document xlsx invalide : \u00ab xl/workbook.xml \u00bb est absent. Le fichier est peut-\u00eatre chiffr\u00e9 "
       "par un mot de passe.",
       "a Word package opened as a workbook"},
      {2, word_package(body(paragraph("x"))),
       "Document pptx invalide : \u00ab ppt/presentation.xml \u00bb est absent. Le fichier est peut-\u00eatre "
       "chiffr\u00e9 par un mot de passe.",
       "a Word package opened as a presentation"},
      {0, word_package("<w:document><w:body><w:p></w:body>"), unreadable, "a mismatched end tag"},
      {0, word_package("<w:document><!-- jamais ferm\u00e9"), unreadable, "an unclosed comment"},
      {0, word_package("<!DOCTYPE w:document [<!ENTITY n \"Jean Dupont\">]>" + body(paragraph("&n;"))), unreadable,
       "a document type declaration"},
      {0, word_package(body(paragraph("x")), {{"word/header1.xml", "<w:hdr><w:p></w:hdr>"}}),
       "word/header1.xml : XML illisible (", "any text part, not only the main one"},
  };
  for (const Case& c : cases) {
    const auto document = open_office_document(c.bytes, c.kind);
    ASSERT_FALSE(document.has_value()) << c.why;
    if (c.message.ends_with('(')) {
      EXPECT_TRUE(document.error().starts_with(c.message) && document.error().ends_with(")"))
          << c.why << ": " << document.error();
    } else {
      EXPECT_EQ(document.error(), c.message) << c.why;
    }
  }
}

TEST(OfficeDocument, PackageKeepsEntriesAndParts) {
  const std::string document_xml = body(paragraph("a") + paragraph("b"));
  auto document = open_office_document(
      word_package(document_xml, {{"word/media/", ""}, {"word/styles.xml", "<w:styles/>"}, {"word/header1.xml", "<w:hdr/>"}}),
      0);
  ASSERT_TRUE(document.has_value()) << document.error();
  const Package& package = *document->package();
  std::vector<std::string> entry_names;
  for (const PackageEntry& entry : package.entries) entry_names.push_back(entry.name);
  EXPECT_EQ(entry_names, (std::vector<std::string>{"[Content_Types].xml", "word/document.xml", "word/styles.xml",
                                                   "word/header1.xml"}))
      << "directories are skipped";
  EXPECT_EQ(package.entries[1].data, bytes_of(document_xml));
  ASSERT_EQ(package.parts.size(), 2u);
  EXPECT_EQ(package.parts[0].name, "word/document.xml");
  EXPECT_EQ(package.parts[1].name, "word/header1.xml") << "read though it holds no text";
  // One segment for each of the two paragraphs; the empty header adds none. `part` is an index
  // into `parts`, so 0 on the second segment ties it to the main part as well.
  ASSERT_EQ(package.segments.size(), 2u);
  EXPECT_EQ(package.segments[1].part, 0u);
  EXPECT_TRUE(package.sheets.empty());
}

TEST(OfficeDocument, EntryNamesAreUtf8ElseCodePage437) {
  const std::string document_xml = "<w:document/>";
  std::vector<std::byte> archive;
  std::vector<testing::RawEntry> entries;
  // Byte 0x82 is é in code page 437 and is not valid UTF-8 on its own, so the second name falls
  // back to that code page. The third is valid UTF-8 and must be kept as such, since code page 437
  // would read its bytes C3 A9 as two unrelated signs.
  for (const std::string name : {"word/document.xml", "word/r\x82sum\x82.xml", "word/\xC3\xA9t\xC3\xA9.xml"}) {
    // The reader refuses an entry whose checksum does not match, so an archive built by hand needs
    // the true CRC.
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(document_xml.data()), static_cast<uInt>(document_xml.size())));
    testing::RawEntry entry{name, 0, 0, crc, static_cast<std::uint32_t>(document_xml.size()),
                            static_cast<std::uint32_t>(document_xml.size())};
    // The offset must be set before the entry is copied into the list, because the central
    // directory is written from that list.
    entry.local_offset = testing::append_local_entry(archive, entry, document_xml);
    entries.push_back(entry);
  }
  testing::append_central_directory(archive, entries);
  const auto document = open_office_document(archive, 0);
  ASSERT_TRUE(document.has_value()) << document.error();
  std::vector<std::string> names;
  for (const PackageEntry& entry : document->package()->entries) names.push_back(entry.name);
  EXPECT_EQ(names, (std::vector<std::string>{"word/document.xml", "word/r\u00e9sum\u00e9.xml", "word/\u00e9t\u00e9.xml"}));
}

TEST(OfficeDocument, WorkbookBlocksEndWithSheetNames) {
  Package package;
  for (int i = 0; i < 5; ++i) {
    TextSegment segment;
    segment.label = "Cellules";
    segment.pieces.push_back({TextPiece::Kind::Run, 0, "s" + std::to_string(i)});
    package.segments.push_back(segment);
  }
  package.sheets = {{0u, "Clients", false}, {std::nullopt, "Cach\u00e9e", true}};
  const OfficeDocument document{std::move(package)};
  const auto blocks = document_blocks(document);
  // Five segments and two sheet names: the names follow the cells and continue their numbering, so
  // they get 5 and 6. The sheet whose first value is empty is listed too.
  ASSERT_EQ(blocks.size(), 7u);
  for (std::uint32_t i = 0; i < 7; ++i) EXPECT_EQ(blocks[i].index, i);
  EXPECT_EQ(blocks[4].text, "s4");
  EXPECT_EQ(blocks[5], (records::Block{5, "Noms des onglets", "Clients"}));
  EXPECT_EQ(blocks[6], (records::Block{6, "Noms des onglets", "Cach\u00e9e"}));
  // Built alone, each block's text is the one in the list.
  for (std::uint32_t i = 0; i < 7; ++i) EXPECT_EQ(document_block_text(document, i), blocks[i].text);
  EXPECT_FALSE(document_block_text(document, 7).has_value());
}

}  // namespace
}  // namespace vq::office
