/*
 * Checks which texts of an opened package are gathered so that a value left in it can be found.
 * `package_shown_texts` returns loose strings from text, attributes, drawings, pictures and
 * embedded workbooks, and leaves out technical numbers and schema addresses that could match by
 * chance. `package_places` instead groups texts by place, each with a French phrase that says
 * where they are. Both work on the package that `open_office_document` has read first.
 */
#include "vq/office/shown_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "package_fixtures.h"
#include "vq/office/office_document.h"

namespace vq::office {
namespace {

std::string all_texts(const std::vector<std::byte>& bytes) {
  auto document = open_office_document(bytes, kWordKind);
  EXPECT_TRUE(document.has_value()) << document.error();
  std::string joined;
  // The newline keeps a search from matching across the end of one text and the start of the next.
  for (const std::string& text : package_shown_texts(*document->package())) joined += text + "\n";
  return joined;
}

// Holds for ASCII input only, where a UTF-16 unit is the character's byte followed by a zero byte.
std::string utf16le(std::string_view ascii) {
  std::string out;
  for (const char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

TEST(OutputTexts, PlacesTheUserCanRemoveAValueFrom) {
  const auto embedded = testing::workbook_package({.sheets = {"<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"},
                                                   .shared = {"Clara Zorbec"}});
  // The size is passed because an archive contains zero bytes, at which a plain C string would
  // end.
  const std::string embedded_bytes(reinterpret_cast<const char*>(embedded.data()), embedded.size());
  auto document = open_office_document(
      testing::word_package("<w:document><w:body><w:p><w:bookmarkStart w:id=\"0\" w:name=\"Zorbec\"/>"
                            "<w:r><w:t>x</w:t></w:r><w:bookmarkStart w:id=\"1\" w:name=\"Marline\"/></w:p>"
                            "</w:body></w:document>",
                            {{"word/embeddings/Feuille.xlsx", embedded_bytes}, {"word/embeddings/oleObject1.bin", "x"}}),
      kWordKind);
  ASSERT_TRUE(document) << document.error();
  const std::vector<PlacedText> places = package_places(*document->package());
  ASSERT_EQ(places.size(), 2u) << "only the kinds the package holds; an embedded file that is no package is none";
  // Both bookmark names fall under one place, each closed by a newline.
  EXPECT_EQ(places[0], (PlacedText{"dans le nom d'un signet", "Zorbec\nMarline\n"}));
  EXPECT_EQ(places[1].where, "dans un classeur incorporé");
  EXPECT_NE(places[1].text.find("Clara Zorbec"), std::string::npos);

  auto workbook = open_office_document(
      testing::workbook_package({.sheets = {"<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"},
                                 .defined_names = "<definedNames><definedName name=\"Clients_Zorbec\">Feuil1!$A$1"
                                                  "</definedName></definedNames>"}),
      kExcelKind);
  ASSERT_TRUE(workbook) << workbook.error();
  // The place holds just the name; the cell reference it stands for is left out.
  EXPECT_EQ(package_places(*workbook->package()),
            (std::vector<PlacedText>{{"dans le nom d'une plage nommée", "Clients_Zorbec\n"}}));
}

TEST(OutputTexts, WhatTheVerificationReads) {
  const auto embedded = testing::workbook_package({.sheets = {"<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"},
                                                   .shared = {"Clara Zorbec"}});
  const std::string embedded_bytes(reinterpret_cast<const char*>(embedded.data()), embedded.size());
  // Shared string 6000 is "Zorbec 6000"; the number cell shows 6001.
  std::vector<std::string> shared(6001, "x");
  // Index 6000 is the last of 6001 strings, so the cell's index is valid while the same digits
  // also serve as row number, style and part of the cell references.
  shared[6000] = "Zorbec 6000";
  // The lambda runs at once and returns its own copy of the texts, as the workbook is gone when it
  // ends.
  const std::string text_of_workbook = [&] {
    auto workbook = open_office_document(
        testing::workbook_package({.sheets = {"<row r=\"6000\"><c r=\"A6000\" t=\"s\"><v>6000</v></c>"
                                              "<c r=\"B6000\" s=\"6000\"><v>6001</v></c></row>"},
                                   .shared = shared}),
        kExcelKind);
    std::string joined;
    for (const std::string& text : package_shown_texts(*workbook->package())) joined += text + "\n";
    return joined;
  }();
  EXPECT_NE(text_of_workbook.find("6001"), std::string::npos) << "a number cell shows its value";
  const auto count_of = [&](std::string_view needle) {
    std::size_t count = 0;
    for (std::size_t at = text_of_workbook.find(needle); at != std::string::npos;
         at = text_of_workbook.find(needle, at + 1)) {
      ++count;
    }
    return count;
  };
  // The matches are the shared string, A6000 and B6000. Were the row number, the style and the
  // index read as well, the count would be 6; the value 6001 does not match.
  EXPECT_EQ(count_of("6000"), 3u) << "the string's own text and the cell references A6000 and B6000 only, not the "
                                     "row number, the style or the index the cell holds";

  // XML itself defines only five named entities and nbsp is not one of them, so that reference
  // stays as written while the numeric one for é in the same text is resolved.
  const std::string text = all_texts(testing::zip_package({
      {"word/document.xml",
       "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body><w:p><w:r>"
       "<w:t>Ren&#233;e&nbsp;Zorbec</w:t></w:r></w:p><w:p><w:r><w:drawing><a:graphicData xmlns:a=\"a\" "
      "uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"/></w:drawing></w:r></w:p></w:body>"
      "</w:document>"},
       {"word/_rels/document.xml.rels",
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
        "Id=\"rId2006\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink\" "
        "Target=\"mailto:albert.zorbec@exemple.fr\" TargetMode=\"External\"/></Relationships>"},
       {"[Content_Types].xml", "<Types><Override PartName=\"/word/Zorbec.xml\" ContentType=\"application/2006\"/>"
                               "</Types>"},
       {"word/vmlDrawing1.vml", "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\"><v:textbox>Lucie&#160;Zorbec"
                                "</v:textbox></xml>"},
       {"word/media/image1.emf", "EMF\x01" + utf16le("Paul Zorbec")},
       {"word/embeddings/Microsoft_Excel_Worksheet.xlsx", embedded_bytes},
       {"word/settings.xml", "<w:settings><w:docVar w:name=\"n\" w:val=\"Marc&amp;Zorbec\"/></w:settings>"}}));

  // Relationships and content types each have one row for a text that must be found and one for a
  // text that must not, so the absence rows cannot pass merely because the whole entry was
  // skipped.
  const struct {
    const char* why;
    const char* needle;
    bool found;
  } cases[] = {
      {"an unknown entity leaves the other references resolved", "Renée&nbsp;Zorbec", true},
      {"relationship targets are read", "mailto:albert.zorbec@exemple.fr", true},
      {"relationship Id and Type are not", "rId2006", false},
      {"namespace declarations are not", "wordprocessingml/2006", false},
      {"nor are the schema addresses of graphics", "drawingml/2006", false},
      {"nor are content types", "application/2006", false},
      {"part names are", "/word/Zorbec.xml", true},
      {"a VML drawing, references resolved", "Lucie\u00a0Zorbec", true},
      {"UTF-16LE strings of a picture", "Paul Zorbec", true},
      {"an embedded workbook's own entries", "Clara Zorbec", true},
      {"attribute values of parts that are no text parts", "Marc&Zorbec", true},
      {"element names are not", "docVar", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text.find(c.needle) != std::string::npos, c.found) << c.why << ": " << c.needle;
  }
}

}  // namespace
}  // namespace vq::office
