/*
 * Checks how an export cleans the package entries around the main text: properties, link targets,
 * custom XML, settings, drawings, thumbnails and embedded packages. Export turns a list of
 * replacement pairs into two search patterns and passes them, with the sheet renames and property
 * parts, to the scrubbing function for one entry. The answer is either the entry's complete new
 * content or nothing, which means that its bytes stay as they are. The large table compares whole
 * texts, while archives and pictures are unpacked and inspected piece by piece.
 */
#include "export/side_parts.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "package/archive_reading.h"
#include "package_fixtures.h"
#include "vq/text/unicode.h"

namespace vq::office {
namespace {

constexpr std::string_view kXml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
// Contains 2006, which is also a treated value below, so a replacement that strayed into a
// namespace declaration would break the comparison.
constexpr std::string_view kPackageRels = "http://schemas.openxmlformats.org/package/2006/relationships";
// Also contains 2006, this time for the Type attribute, where a treated value must not be
// replaced.
constexpr std::string_view kHyperlinkType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink";

// Copies the text into the entry, so callers may pass a view of a temporary string.
PackageEntry entry(std::string name, std::string_view text) {
  std::vector<std::byte> data(text.size());
  std::memcpy(data.data(), text.data(), text.size());
  return {std::move(name), std::move(data)};
}

std::string text_of(const std::vector<std::byte>& data) {
  return {reinterpret_cast<const char*>(data.data()), data.size()};
}

// The pairs of an export as the masking orders them, longest first.
struct Export {
  std::vector<ReplacementPair> pairs;
  // Old and new sheet names. They are separate from the pairs because a sheet name may have to
  // change in the titles of parts though it is no treated value by itself.
  std::vector<SheetRename> renames = {};
  // Left empty by most tests, which then rely on the usual names such as docProps/app.xml; the
  // test on package relationships fills it with the parts it finds.
  PropertyParts properties = {};

  // Builds both patterns afresh on each call, so one Export can serve many entries without keeping
  // state between them.
  std::optional<std::string> scrub(const PackageEntry& entry) const {
    std::vector<ReplacementPair> long_pairs;
    for (const ReplacementPair& pair : pairs) {
      // Counts characters, not bytes: "Léa" is four bytes but three characters and stays out,
      // while "2006" has four characters and gets in. Short values would hit too many unrelated
      // pieces of a link.
      if (text::char_count(pair.value) > 3) long_pairs.push_back(pair);
    }
    const TermsPattern terms = build_terms_regex(pairs);
    // Takes only the long values and serves link targets; the full pattern above serves ordinary
    // text. Swapping the two would let "Léa" change inside a link, which a case below forbids.
    const TermsPattern targets = build_terms_regex(long_pairs);
    return scrub_side_entry(entry, SideEdits{properties, terms, targets, renames});
  }
};

// Input and expected output are both built with this wrapper, so a change outside the
// relationships themselves also fails the comparison.
std::string relationships(std::string_view body) {
  return std::string(kXml) + "<Relationships xmlns=\"" + std::string(kPackageRels) + "\">" + std::string(body) +
         "</Relationships>";
}

TEST(SideParts, EntriesRewrittenByTheirRules) {
  // The values are picked for their edges: one holds an ampersand, which XML writes escaped, one
  // is a number that also stands in namespaces, and one has three characters. The renamed sheets
  // "Dupont" and "Martin & Cie" are not treated values, so only the renames can change them.
  const Export with_names{{{"Jean Dupont", "[PERSONNE_1]"},
                           {"Dupont & Fils", "[SOCIETE_1]"},
                           {"2006", "[NUMERO_1]"},
                           {"Léa", "[PERSONNE_2]"}},
                          {{"Dupont", "Onglet 1"}, {"Martin & Cie", "Onglet 2"}}};
  // Shows which rules work without any treated value: a template path on a local disk or network
  // share is still replaced, whereas web and mail targets are kept.
  const Export without_pairs{{}};
  // Both namespaces contain 2006, and each expected text repeats this start unchanged.
  const std::string app_start = std::string(kXml) +
                                "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                                "extended-properties\" xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/"
                                "2006/docPropsVTypes\">";
  // Sheet names in the titles of parts are compared whole, so "Dupontel" stays although it begins
  // with "Dupont". In a print area only the part before the exclamation mark is the sheet:
  // "Dupont!Zone_d_impression" gets "Onglet 1", which needs apostrophes because of its blank, and
  // these are written as &apos; in the XML.
  const struct {
    const char* why;
    // Refers to one of the two objects above, which outlive the table.
    const Export& export_;
    PackageEntry entry;
    // No value means that the entry is to be written with its original bytes. That is a different
    // answer from a string equal to the input, and the comparison tells them apart.
    std::optional<std::string> expected;
  } cases[] = {
      {"the three identifying properties go, start tag, text and end tag", with_names,
       entry("docProps/app.xml", app_start + "<Company>Dupont &amp; Fils</Company><Manager>Jean Dupont</Manager>"
                                             "<HyperlinkBase>C:\\Users\\jdupont</HyperlinkBase><Pages>2</Pages>"
                                             "</Properties>"),
       app_start + "<Pages>2</Pages></Properties>"},
      {"also written with a prefix, with attributes or self-closing", with_names,
       entry("docProps/app.xml", app_start + "<ep:Company xmlns:ep=\"urn:x\">Dupont</ep:Company>"
                                             "<Manager xml:lang=\"fr\">Martin</Manager><Company/></Properties>"),
       app_start + "</Properties>"},
      {"titles of parts: slide title, sheet names (escaped or not), print area of a renamed sheet", with_names,
       entry("docProps/app.xml",
             app_start + "<TitlesOfParts><vt:vector size=\"5\" baseType=\"lpstr\">"
                         "<vt:lpstr>Rendez-vous avec Jean Dupont</vt:lpstr><vt:lpstr>Dupont</vt:lpstr>"
                         "<vt:lpstr>Martin &amp; Cie</vt:lpstr><vt:lpstr>Dupont!Zone_d_impression</vt:lpstr>"
                         "<vt:lpstr>Dupontel</vt:lpstr></vt:vector></TitlesOfParts></Properties>"),
       app_start + "<TitlesOfParts><vt:vector size=\"5\" baseType=\"lpstr\">"
                   "<vt:lpstr>Rendez-vous avec [PERSONNE_1]</vt:lpstr><vt:lpstr>Onglet 1</vt:lpstr>"
                   "<vt:lpstr>Onglet 2</vt:lpstr><vt:lpstr>&apos;Onglet 1&apos;!Zone_d_impression</vt:lpstr>"
                   "<vt:lpstr>Dupontel</vt:lpstr></vt:vector></TitlesOfParts></Properties>"},
      {"core properties, even invalid XML, become the empty document", with_names,
       entry("docProps/core.xml", "<cp:coreProperties><dc:creator>Jean Dupont"), std::string(kEmptyCoreProperties)},
      {"every string type of custom property loses its value; other types keep theirs", with_names,
       entry("docProps/custom.xml",
             std::string(kXml) + "<Properties xmlns:vt=\"v\"><property name=\"Client\"><vt:lpwstr>Jean Dupont"
                                 "</vt:lpwstr></property><property name=\"Dossier\"><vt:lpstr>A-12</vt:lpstr>"
                                 "</property><property name=\"B\"><vt:bstr>x</vt:bstr></property>"
                                 "<property name=\"N\"><vt:i4>42</vt:i4></property><property name=\"D\">"
                                 "<vt:filetime>2024-01-01T00:00:00Z</vt:filetime></property></Properties>"),
       std::string(kXml) + "<Properties xmlns:vt=\"v\"><property name=\"Client\"><vt:lpwstr></vt:lpwstr>"
                           "</property><property name=\"Dossier\"><vt:lpstr></vt:lpstr></property>"
                           "<property name=\"B\"><vt:bstr></vt:bstr></property><property name=\"N\"><vt:i4>42"
                           "</vt:i4></property><property name=\"D\"><vt:filetime>2024-01-01T00:00:00Z"
                           "</vt:filetime></property></Properties>"},
      {"an external link's target, TargetMode written first; a relationship without it keeps its target",
       with_names,
       entry("xl/externalLinks/_rels/externalLink1.xml.rels",
             relationships("<Relationship Id=\"rId1\" TargetMode=\"External\" Type=\"t\" "
                           "Target=\"file:///C:/Users/jdupont/Clients.xlsx\"/>"
                           "<Relationship Id=\"rId2\" Type=\"t\" Target=\"../media/Jean Dupont.png\"/>")),
       relationships("<Relationship Id=\"rId1\" TargetMode=\"External\" Type=\"t\" Target=\"classeur-lie.xlsx\"/>"
                     "<Relationship Id=\"rId2\" Type=\"t\" Target=\"../media/Jean Dupont.png\"/>")},
      {"a template on the user's disk gets a neutral name with its extension, even without treated values",
       without_pairs,
       entry("word/_rels/settings.xml.rels",
             relationships("<Relationship Id=\"rId1\" Type=\"t\" Target=\"file:///C:/Users/jdupont/Lettre.dotm\" "
                           "TargetMode=\"External\"/><Relationship Id=\"rId2\" Type=\"t\" "
                           "Target=\"\\\\serveur\\partage\\photo.png\" TargetMode=\"External\"/>"
                           "<Relationship Id=\"rId3\" Type=\"t\" Target=\"https://exemple.fr/a.png\" "
                           "TargetMode=\"External\"/>")),
       relationships("<Relationship Id=\"rId1\" Type=\"t\" Target=\"fichier-lie.dotm\" TargetMode=\"External\"/>"
                     "<Relationship Id=\"rId2\" Type=\"t\" Target=\"fichier-lie.png\" TargetMode=\"External\"/>"
                     "<Relationship Id=\"rId3\" Type=\"t\" Target=\"https://exemple.fr/a.png\" "
                     "TargetMode=\"External\"/>")},
      {"a treated 2006 changes in targets, as a whole word, never in Type; an escaped & value is found",
       with_names,
       entry("word/_rels/document.xml.rels",
             relationships("<Relationship Id=\"rId1\" Type=\"" + std::string(kHyperlinkType) +
                           "\" Target=\"https://exemple.fr/dossiers/2006/Jean%20Dupont\" TargetMode=\"External\"/>"
                           "<Relationship Id=\"rId2\" Type=\"" + std::string(kHyperlinkType) +
                           "\" Target=\"mailto:contact?subject=Dupont &amp; Fils 20061\" "
                           "TargetMode=\"External\"/>")),
       relationships("<Relationship Id=\"rId1\" Type=\"" + std::string(kHyperlinkType) +
                     "\" Target=\"https://exemple.fr/dossiers/[NUMERO_1]/Jean%20Dupont\" TargetMode=\"External\"/>"
                     "<Relationship Id=\"rId2\" Type=\"" + std::string(kHyperlinkType) +
                     "\" Target=\"mailto:contact?subject=[SOCIETE_1] 20061\" TargetMode=\"External\"/>")},
      {"a value of three characters never changes in relationships", with_names,
       entry("word/_rels/document.xml.rels",
             relationships("<Relationship Id=\"rId1\" Type=\"t\" Target=\"https://exemple.fr/Léa\" "
                           "TargetMode=\"External\"/>")),
       std::nullopt},
      {"without treated values relationships keep their bytes", without_pairs,
       entry("word/_rels/document.xml.rels",
             relationships("<Relationship Id=\"rId1\" Type=\"t\" Target=\"mailto:jean.dupont@exemple.fr\" "
                           "TargetMode=\"External\"/>")),
       std::nullopt},
      {"custom XML data bound to content controls", with_names,
       entry("customXml/item1.xml", "<dossier xmlns=\"urn:exemple:2006\" client=\"Jean Dupont\"><nom>Jean Dupont"
                                    "</nom><annee>2006</annee></dossier>"),
       "<dossier xmlns=\"urn:exemple:2006\" client=\"[PERSONNE_1]\"><nom>[PERSONNE_1]</nom>"
       "<annee>[NUMERO_1]</annee></dossier>"},
      {"custom XML item properties are left alone", with_names,
       entry("customXml/itemProps1.xml", "<ds:datastoreItem xmlns:ds=\"urn:2006\" ds:itemID=\"2006\"/>"),
       std::nullopt},
      {"document variables and the mail-merge source; namespace declarations stay", with_names,
       entry("word/settings.xml",
             "<w:settings xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:docVars>"
             "<w:docVar w:name=\"Client\" w:val=\"Jean Dupont\"/></w:docVars><w:mailMerge><w:query "
             "w:val=\"SELECT * FROM `Dupont &amp; Fils$`\"/></w:mailMerge></w:settings>"),
       "<w:settings xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:docVars>"
       "<w:docVar w:name=\"Client\" w:val=\"[PERSONNE_1]\"/></w:docVars><w:mailMerge><w:query "
       "w:val=\"SELECT * FROM `[SOCIETE_1]$`\"/></w:mailMerge></w:settings>"},
      {"a media entry is written as it is", with_names, entry("word/media/Jean Dupont.png", "Jean Dupont"),
       std::nullopt},
      {"any other markup: its texts, not the numbers, ids and names of the markup (w:name, as a form field's)", with_names,
       entry("word/styles.xml",
             "<w:styles xmlns:w=\"urn:2006\"><w:style w:styleId=\"Jean Dupont\"><w:name w:val=\"Lettre Jean Dupont\"/>"
             "<w:tblW w:w=\"2006\"/><w:lang w:val=\"2006-12\"/></w:style><o:t>Jean Dupont</o:t></w:styles>"),
       "<w:styles xmlns:w=\"urn:2006\"><w:style w:styleId=\"Jean Dupont\"><w:name w:val=\"Lettre Jean Dupont\"/>"
       "<w:tblW w:w=\"2006\"/><w:lang w:val=\"[NUMERO_1]-12\"/></w:style><o:t>[PERSONNE_1]</o:t></w:styles>"},
      {"a legacy drawing's text", with_names,
       entry("xl/drawings/vmlDrawing1.vml", "<xml><v:shape alt=\"Jean Dupont\"><x:ClientData><x:Row>2006</x:Row>"
                                             "</x:ClientData></v:shape></xml>"),
       "<xml><v:shape alt=\"[PERSONNE_1]\"><x:ClientData><x:Row>2006</x:Row></x:ClientData></v:shape></xml>"},
      {"the package's content types are left alone", with_names,
       entry("[Content_Types].xml", "<Types><Default Extension=\"Jean Dupont\"/></Types>"), std::nullopt},
  };
  for (const auto& c : cases) {
    // Whole-word matching shows in several cases: 2006 is replaced in "2006-12" and in a path
    // between slashes but not in "20061". "Jean%20Dupont" also stays, since its percent-encoded
    // blank does not match the treated value. The input is printed on failure because one
    // description covers a long text.
    EXPECT_EQ(c.export_.scrub(c.entry), c.expected) << c.why << "\n" << text_of(c.entry.data);
  }
}

TEST(SideParts, AnEmbeddedPackageIsScrubbedByTheSameRules) {
  const Export with_names{{{"Jean Dupont", "[PERSONNE_1]"}}};
  // The order of these three entries matters, since the results are looked up by index further
  // down. They cover text to replace, a part to empty and a picture to leave alone.
  const std::vector<std::byte> inner = testing::zip_package(
      {{"xl/sharedStrings.xml", "<sst><si><t>Jean Dupont</t></si><si><t>12</t></si></sst>"},
       {"docProps/core.xml", "<cp:coreProperties><dc:creator>Jean Dupont</dc:creator></cp:coreProperties>"},
       {"xl/media/image1.png", "not a picture"}});
  // An entry of a Word document whose content is itself a package, so the rules have to be applied
  // one level further in.
  PackageEntry embedded{"word/embeddings/Microsoft_Excel_Worksheet.xlsx", inner};
  const auto scrubbed = with_names.scrub(embedded);
  ASSERT_TRUE(scrubbed.has_value());
  // The result is unpacked before comparing, because the same contents can be packed into
  // different bytes.
  const auto entries = read_archive(vq::test::bytes_of(*scrubbed));
  ASSERT_TRUE(entries.has_value());
  // Stops the test if an entry was lost or added; the indexing below would otherwise read the
  // wrong entry or past the end.
  ASSERT_EQ(entries->size(), 3u);
  EXPECT_EQ(text_of((*entries)[0].data), "<sst><si><t>[PERSONNE_1]</t></si><si><t>12</t></si></sst>");
  EXPECT_EQ(text_of((*entries)[1].data), kEmptyCoreProperties);
  EXPECT_EQ(text_of((*entries)[2].data), "not a picture");

  // Begins with the signature of a zip entry but holds no readable archive. The blank after \x04
  // is needed: the "da" of "damaged" are hex digits and would be read as part of the escape.
  embedded.data = vq::test::bytes_of("PK\x03\x04 damaged");
  EXPECT_EQ(with_names.scrub(embedded), std::nullopt) << "a package that cannot be read keeps its bytes";
}

TEST(SideParts, EmptyCorePropertiesAreTheUsualDocument) {
  // The length catches a character added to or dropped from the constant without repeating its
  // text here.
  EXPECT_EQ(kEmptyCoreProperties.size(), 364u);
  EXPECT_TRUE(kEmptyCoreProperties.ends_with("></cp:coreProperties>"));
}

TEST(SideParts, PropertyPartsFoundThroughThePackageRelationships) {
  // The parts have unusual names, so only the relationship types can identify them. One target
  // begins with a slash and the others do not, though entry names carry none, and one type uses
  // the strict form of the OOXML namespace. Each of these spellings has to lead to the right part.
  const std::vector<PackageEntry> entries = {
      entry("_rels/.rels",
            relationships("<Relationship Id=\"r1\" Type=\"http://schemas.openxmlformats.org/package/2006/"
                          "relationships/metadata/core-properties\" Target=\"/props/coeur.xml\"/>"
                          "<Relationship Id=\"r2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                          "relationships/extended-properties\" Target=\"props/app.xml\"/>"
                          "<Relationship Id=\"r3\" Type=\"http://purl.oclc.org/ooxml/officeDocument/relationships/"
                          "customProperties\" Target=\"props/perso.xml\"/>"
                          "<Relationship Id=\"r4\" Type=\"http://schemas.openxmlformats.org/package/2006/"
                          "relationships/metadata/thumbnail\" Target=\"vignette.emf\"/>")),
  };
  const Export names{{{"Jean Dupont", "[PERSONNE_1]"}}, {}, find_property_parts(entries)};
  // Replacing just the name would leave the x element in place; the empty document shows that the
  // entry was recognised as core properties.
  EXPECT_EQ(names.scrub(entry("props/coeur.xml", "<x>Jean Dupont</x>")), std::string(kEmptyCoreProperties));
  // "Dupont" alone is no treated value here, so it can disappear only because the part is known to
  // hold extended properties.
  EXPECT_EQ(names.scrub(entry("props/app.xml", "<Properties><Company>Dupont</Company></Properties>")),
            "<Properties></Properties>");
  // In the same way "Jean" alone matches no pair; the value is emptied because of the part's role.
  EXPECT_EQ(names.scrub(entry("props/perso.xml", "<Properties><vt:lpwstr>Jean</vt:lpwstr></Properties>")),
            "<Properties><vt:lpwstr></vt:lpwstr></Properties>");
  // The relationship marks this picture as the thumbnail although it lies outside docProps. It
  // keeps its .emf name but receives JPEG content.
  const auto thumbnail = names.scrub(entry("vignette.emf", "EMF Jean Dupont"));
  ASSERT_TRUE(thumbnail);
  EXPECT_TRUE(thumbnail->starts_with("\xFF\xD8"));
}

// Marker segments of a JPEG: (marker, payload).
std::vector<std::pair<unsigned char, std::string>> jpeg_segments(std::string_view jpeg) {
  std::vector<std::pair<unsigned char, std::string>> segments;
  // Skips the start-of-image marker, which has no length field, unlike the segments that follow.
  std::size_t pos = 2;
  // A step needs four bytes: two for the marker and two for the length. Fewer bytes left, or a
  // byte other than 0xFF where a marker is due, ends the walk.
  while (pos + 4 <= jpeg.size() && static_cast<unsigned char>(jpeg[pos]) == 0xFF) {
    const auto marker = static_cast<unsigned char>(jpeg[pos + 1]);
    // The cast through unsigned char matters where char is signed: a byte such as 0xFF would
    // otherwise turn into a huge size.
    const auto byte_at = [&](std::size_t at) { return static_cast<std::size_t>(static_cast<unsigned char>(jpeg[at])); };
    // High byte first. The length counts its own two bytes but not the marker, hence the minus two
    // for the payload and the plus two for the next position. A segment with one 8-bit
    // quantization table has length 67 and a payload of 65 bytes, and moves the position on by 69.
    const std::size_t length = byte_at(pos + 2) * 256 + byte_at(pos + 3);
    segments.emplace_back(marker, std::string(jpeg.substr(pos + 4, length - 2)));
    // Compressed image data follows the start-of-scan header, and it is not divided into segments
    // with lengths.
    if (marker == 0xDA) break;
    pos += 2 + length;
  }
  return segments;
}

TEST(SideParts, ThumbnailsBecomeOneWhitePixel) {
  // No treated values at all: a thumbnail is replaced because it may picture the first page,
  // whatever the pairs are.
  const Export none{{}};
  // A JPEG is expected for any of these names, also for .wmf and for no extension; of the names
  // tried in this test, only .png gets a PNG.
  for (const char* name : {"docProps/thumbnail.jpeg", "docProps/thumbnail.wmf", "docProps/thumbnail"}) {
    const auto jpeg = none.scrub(entry(name, "photo"));
    ASSERT_TRUE(jpeg) << name;
    ASSERT_TRUE(jpeg->starts_with("\xFF\xD8")) << name;
    bool baseline = false;
    bool quality_75 = false;
    for (const auto& [marker, payload] : jpeg_segments(*jpeg)) {
      // Table 0, 8-bit entries: the first luminance entry 16 at quality 50
      // becomes 8 at quality 75.
      if (marker == 0xDB && payload[0] == 0 && payload[1] == 8) quality_75 = true;
      // 8-bit samples, 1 by 1, three components.
      if (marker == 0xC0) baseline = payload.substr(0, 6) == std::string("\x08\x00\x01\x00\x01\x03", 6);
    }
    EXPECT_TRUE(baseline && quality_75) << name;
  }

  const auto png = none.scrub(entry("docProps/thumbnail.png", "photo"));
  ASSERT_TRUE(png);
  ASSERT_TRUE(png->starts_with("\x89PNG\r\n\x1A\n"));
  // IHDR: 1 by 1, 8-bit RGB.
  EXPECT_EQ(png->substr(16, 13), std::string("\0\0\0\1\0\0\0\1\x08\x02\0\0\0", 13));
  // A PNG chunk is a four-byte length, a four-byte type and then its data, so both the length and
  // the pixels are found relative to the type name.
  const std::size_t idat = png->find("IDAT");
  ASSERT_NE(idat, std::string::npos);
  // Reads only the lowest byte of the big-endian length, which is enough for a chunk shorter than
  // 256 bytes, as the data of a single pixel is.
  const auto length = static_cast<std::size_t>(static_cast<unsigned char>((*png)[idat - 1]));
  // Twice the four bytes expected, so that surplus data would still fit and show up in the size.
  unsigned char pixels[8] = {};
  uLongf size = sizeof pixels;
  ASSERT_EQ(uncompress(pixels, &size, reinterpret_cast<const Bytef*>(png->data() + idat + 4), length), Z_OK);
  // One row: filter type 0, then red, green and blue at 255. uncompress has set size to the bytes
  // it wrote, so the comparison checks the length too.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(pixels), size), std::string("\0\xFF\xFF\xFF", 4));
}

}  // namespace
}  // namespace vq::office
