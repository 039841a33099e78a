/*
 * Checks which pictures of a Word package count as previews of embedded Office packages, and which
 * blank picture answers to a given picture's bytes. The first step goes from the relationship ids
 * in the document's markup, through the relationships part, to the names of package entries. The
 * second looks at the leading bytes and never sees a file name. The last test reads the size
 * fields of the EMF and WMF blanks, which must agree with their real lengths.
 */
#include "export/embedded_previews.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "export/blank_pictures.h"
#include "package_fixtures.h"

namespace vq::office {
namespace {

constexpr std::string_view kRelationship =
    "<Relationship Id=\"{}\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/{}\" "
    "Target=\"{}\"/>";

std::string relationship(std::string_view id, std::string_view type, std::string_view target) {
  std::string out(kRelationship);
  // Each turn fills the first placeholder still left, so the values must come in the template's
  // order: id, type, target.
  for (const std::string_view value : {id, type, target}) out.replace(out.find("{}"), 2, value);
  return out;
}

std::string relationships(std::initializer_list<std::string> items) {
  std::string out = "<?xml version=\"1.0\"?><Relationships "
                    "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (const std::string& item : items) out += item;
  return out + "</Relationships>";
}

// The inner package travels as a string because fixture entries hold their data that way. The size
// is passed explicitly, since a zip contains zero bytes that would cut a C string short.
std::string zip_text(const std::vector<testing::FixtureEntry>& entries) {
  const auto bytes = testing::zip_package(entries);
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

TEST(EmbeddedPreviews, OnlyThePreviewsOfEmbeddedPackages) {
  const std::string document =
      "<?xml version=\"1.0\"?><w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
      "xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\"><w:body>"
      "<w:p><w:r><w:object><v:shape><v:imagedata r:id=\"rId1\"/></v:shape>"
      "<o:OLEObject Type=\"Embed\" r:id=\"rId2\"/></w:object></w:r></w:p>"
      "<w:p><w:r><w:object><v:shape><v:imagedata r:id=\"rId3\"/></v:shape>"
      "<o:OLEObject Type=\"Embed\" r:id=\"rId4\"/></w:object></w:r></w:p>"
      "<w:p><w:r><w:pict><v:shape><v:imagedata r:id=\"rId5\"/></v:shape></w:pict></w:r></w:p>"
      "</w:body></w:document>";
  const auto bytes = testing::word_package(
      document, {{"word/_rels/document.xml.rels",
                  relationships({relationship("rId1", "image", "media/image1.emf"),
                                 relationship("rId2", "package", "embeddings/Classeur.xlsx"),
                                 relationship("rId3", "image", "media/image2.wmf"),
                                 relationship("rId4", "oleObject", "embeddings/oleObject1.bin"),
                                 relationship("rId5", "image", "media/image3.png")})},
                 {"word/media/image1.emf", "emf"},
                 {"word/embeddings/Classeur.xlsx", zip_text({{"xl/workbook.xml", "<workbook/>"}})},
                 {"word/media/image2.wmf", "wmf"},
                 {"word/embeddings/oleObject1.bin", "\xD0\xCF\x11\xE0"},
                 {"word/media/image3.png", "png"}});
  const auto opened = open_office_document(bytes, kWordKind);
  ASSERT_TRUE(opened) << opened.error();
  // Relationship targets are relative to the word folder, while the result is a full entry name:
  // media/image1.emf becomes word/media/image1.emf. It qualifies because rId2, in the same object,
  // has the package type; rId4 has the oleObject type, and rId5 has no object beside it.
  EXPECT_EQ(embedded_package_previews(*opened->package()), std::vector<std::string>{"word/media/image1.emf"})
      << "an old binary object is not masked, so its preview stays; so does a picture outside any object";
}

TEST(EmbeddedPreviews, BlankOfTheSameKind) {
  // 44 bytes is the shortest string that reaches the end of the signature: record type 1 in the
  // first byte, then " EMF" at offsets 40 to 43.
  std::string emf(44, '\0');
  emf[0] = '\x01';
  emf.replace(40, 4, " EMF");
  const struct {
    std::string picture;
    std::optional<std::string_view> blank;
    const char* why;
  } cases[] = {
      {emf, blank_emf(), "EMF, by its header record and signature"},
      {std::string("\xD7\xCD\xC6\x9A", 4) + "...", blank_wmf(), "WMF with its placeable header"},
      {std::string("\x01\0\x09\0\0\x03", 6), blank_wmf(), "WMF without it"},
      {"\x89PNG\r\n", blank_png(), "PNG"},
      {"\xFF\xD8\xFF\xE0", blank_jpeg(), "JPEG"},
      {"GIF89a", std::nullopt, "another kind keeps its bytes"},
  };
  for (const auto& c : cases) EXPECT_EQ(blank_preview(c.picture), c.blank) << c.why;
}

TEST(EmbeddedPreviews, BlankPicturesAreWellFormed) {
  const std::string_view emf = blank_emf();
  // This must stop the test on failure, because u32 reads up to offset 107 without checking
  // bounds. The 108 bytes are an 88-byte header record and a 20-byte end record.
  ASSERT_EQ(emf.size(), 108u);
  // Reads a little-endian number. The cast to unsigned char comes first because plain char may be
  // signed, and a byte of 0x80 or more would then spread ones over the higher bits.
  const auto u32 = [](std::string_view bytes, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
  };
  EXPECT_EQ(u32(emf, 0), 1u) << "EMR_HEADER";
  EXPECT_EQ(u32(emf, 48), emf.size()) << "nBytes";
  EXPECT_EQ(u32(emf, 52), 2u) << "nRecords";
  EXPECT_EQ(u32(emf, 88), 14u) << "EMR_EOF";
  EXPECT_EQ(u32(emf, 104), 20u) << "nSizeLast";
  const std::string_view wmf = blank_wmf();
  ASSERT_EQ(wmf.size(), 24u);
  // The field counts words, not bytes, so 24 bytes must give 12.
  EXPECT_EQ(u32(wmf, 6), wmf.size() / 2) << "size in 16-bit words";
}

}  // namespace
}  // namespace vq::office
