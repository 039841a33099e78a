// The analysis of Office, text and CSV documents built in memory: ids and
// character positions, notes, column and sheet-name findings, CSV fields.
#include "vq/office/office_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "analysis_fixtures.h"
#include "vq/office/office_document.h"

namespace vq::office {
namespace {

using detect::Category;
using records::Analysis;
using records::Detection;
using testing::analyse;
using testing::analyse_text;
using testing::bytes_of;
using testing::expect_positions_hold;
using testing::find_id;
using testing::FixtureEntry;
using testing::row;
using testing::workbook;

// Repeats the analysis's wording in full, because warnings are compared as whole strings: a change
// to the note there must be made here too.
const std::string kNumbersNote =
    "Les nombres ne sont analysés que dans les colonnes reconnues comme sensibles par leur en-tête (Téléphone, Date "
    "de naissance, Code postal…). Le texte affiché par les formules est analysé partout.";

// Ids are built from the block's number and the finding's rank in it, both from 1: the third line
// is block index 2, and its findings are b3-1, b3-2 and b3-3 from left to right.
TEST(OfficeAnalysis, IdsAndCharacterPositions) {
  const Analysis a = analyse_text(
      "Bonjour\n"
      "Rien ici.\n"
      "Émile écrit à Madame Claire DUPUIS et à Monsieur Jean LEROY, le 12/03/2021.\n");
  expect_positions_hold(a);
  const Detection* second = find_id(a, "b3-2");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->text, "Jean LEROY");
  const Detection* first = find_id(a, "b3-1");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->text, "Claire DUPUIS");
  // The text before the name, "Émile écrit à Madame ", has 21 characters but 24 bytes, because É,
  // é and à take two bytes each. A byte offset would give 24 here.
  EXPECT_EQ(first->char_start.value, 21u) << "'É' is one character although it takes two bytes";
  EXPECT_EQ(first->category_label(), "Nom de personne");
  EXPECT_EQ(first->page, 0u);
  EXPECT_TRUE(first->rects.empty() && first->boxes.empty() && !first->cell && !first->general && !first->area);
  // The date is looked up by category so that its id can be checked on its own: it continues the
  // numbering of the names before it.
  const auto date = std::ranges::find(a.detections, Category::date, &Detection::category);
  ASSERT_NE(date, a.detections.end());
  EXPECT_FALSE(date->enabled) << "a date the engine leaves unticked stays unticked";
  EXPECT_EQ(date->id, "b3-3");
  EXPECT_EQ(a.format, "texte");
  EXPECT_TRUE(a.pages.empty());
  EXPECT_TRUE(a.ocr_pages.empty());
  EXPECT_TRUE(a.sheets.empty());
  EXPECT_TRUE(a.warnings.empty());
  // There are three lines of text, and the final line break opens a fourth, empty block.
  EXPECT_EQ(a.blocks.size(), 4u);
}

// Enough findings to be turned into records on several threads: each stays
// in its block's order, numbered from 1 in its block, blocks in order.
TEST(OfficeAnalysis, ManyFindingsKeepTheirBlocksOrderAndNumbers) {
  std::string text;
  for (int i = 0; i < 12000; ++i) {
    text += "Ligne " + std::to_string(i);
    for (int k = 0; k < i % 4; ++k) text += " : contact" + std::to_string(i) + "x" + std::to_string(k) + "@exemple.fr";
    text += "\n";
  }
  const Analysis a = analyse_text(text);
  expect_positions_hold(a);
  std::size_t expected = 0;
  std::uint32_t block = 0;
  std::size_t n = 0;
  for (const Detection& d : a.detections) {
    ASSERT_TRUE(d.block);
    ASSERT_GE(*d.block, block) << d.id;
    n = *d.block == block ? n + 1 : 1;
    block = *d.block;
    EXPECT_EQ(d.id, "b" + std::to_string(block + 1) + "-" + std::to_string(n));
    EXPECT_EQ(d.text, "contact" + std::to_string(block) + "x" + std::to_string(n - 1) + "@exemple.fr");
    ++expected;
  }
  // The loop would also pass with findings missing at the end of a block, or with none at all, so
  // the total is checked too: 3000 groups of four lines with 6 addresses each make 18000.
  EXPECT_EQ(expected, 12000u / 4 * (0 + 1 + 2 + 3));
}

TEST(OfficeAnalysis, FormatsAndPagesByKind) {
  const std::string body = "<w:document><w:body><w:p><w:r><w:t>Madame Claire DUPUIS</w:t></w:r></w:p></w:body></w:document>";
  const std::vector<FixtureEntry> slide{
      {"[Content_Types].xml", "<Types/>"},
      {"ppt/presentation.xml", "<p:presentation/>"},
      {"ppt/slides/slide1.xml", "<p:sld><a:p><a:r><a:t>Madame Claire DUPUIS</a:t></a:r></a:p></p:sld>"}};
  // The same sentence goes through all five kinds, so the finding must not depend on the
  // container.
  const struct {
    std::vector<std::byte> bytes;
    std::uint8_t kind;
    const char* format;
  } cases[] = {
      {testing::word_package(body), 0, "docx"},
      {workbook({{"Feuil1", row(1, {"Madame Claire DUPUIS"})}}), 1, "xlsx"},
      {testing::zip_package(slide), 2, "pptx"},
      {bytes_of("Madame Claire DUPUIS"), 3, "texte"},
      {bytes_of("Madame Claire DUPUIS"), 4, "csv"},
  };
  for (const auto& c : cases) {
    const Analysis a = analyse(c.bytes, c.kind);
    EXPECT_EQ(a.format, c.format);
    EXPECT_TRUE(a.pages.empty() && a.ocr_pages.empty()) << c.format;
    // A CSV counts as one sheet, as a workbook with a single tab does, but the note on numbers
    // belongs to workbooks alone.
    EXPECT_EQ(a.sheets.size(), c.kind == 1 || c.kind == 4 ? 1u : 0u) << c.format;
    EXPECT_EQ(std::ranges::count(a.warnings, kNumbersNote), c.kind == 1 ? 1 : 0) << c.format;
    ASSERT_FALSE(a.detections.empty()) << c.format;
    EXPECT_EQ(a.detections.front().text, "Claire DUPUIS") << c.format;
  }
}

// The bytes are not a zip archive. The error is compared with the one the reader gives for the
// same bytes, so this test leaves the wording free and only requires that the analysis adds
// nothing to it.
TEST(OfficeAnalysis, ReaderFailureIsReturnedUnchanged) {
  const std::vector<std::byte> bytes = bytes_of("pas une archive");
  const auto analysis = analyse_office_document(bytes, 0, {});
  const auto document = open_office_document(bytes, 0);
  ASSERT_FALSE(analysis);
  ASSERT_FALSE(document);
  EXPECT_EQ(analysis.error(), document.error());
}

TEST(OfficeAnalysis, WarningsInTableOrder) {
  const std::string body = "<w:document><w:body><w:p><w:r><w:t>Texte</w:t></w:r></w:p></w:body></w:document>";
  EXPECT_EQ(analyse(testing::word_package(body, {{"word/media/image1.png", "x"},
                                                 {"word/media/image2.jpeg", "x"},
                                                 {"word/embeddings/oleObject1.bin", "x"}}),
                    0)
                .warnings,
            (std::vector<std::string>{
                "Le document contient 2 image(s) : leur contenu (photo, signature, scan) n'est pas analysé. "
                "Vérifiez-les ou supprimez-les avant de diffuser.",
                "Le document contient 1 objet(s) incorporé(s) (autre fichier inséré) : ils ne sont pas analysés."}));

  // The picture is the last entry of the package and yet its warning comes first, so the order
  // does not follow the entries. Relationship parts must not be counted: three chart entries make
  // 2 charts, and two external link entries make 1 linked file. Likewise, the three pivot cache
  // entries describe 1 pivot table. The hidden tab without any row still counts, which gives 2
  // hidden tabs.
  const std::vector<std::byte> full = workbook(
      {{"Feuil1", row(1, {"Texte"})}, {"Cache", row(1, {"x"}), true}, {"Ancien", "", true}}, {},
      {{"xl/pivotCache/pivotCacheDefinition1.xml", "<pivotCacheDefinition/>"},
       {"xl/pivotCache/_rels/pivotCacheDefinition1.xml.rels", "<Relationships/>"},
       {"xl/pivotCache/pivotCacheRecords1.xml", "<pivotCacheRecords/>"},
       {"xl/charts/chart1.xml", "<chartSpace/>"},
       {"xl/charts/chart2.xml", "<chartSpace/>"},
       {"xl/charts/_rels/chart1.xml.rels", "<Relationships/>"},
       {"xl/externalLinks/externalLink1.xml", "<externalLink/>"},
       {"xl/externalLinks/_rels/externalLink1.xml.rels", "<Relationships/>"},
       {"xl/connections.xml", "<connections/>"},
       {"xl/revisions/revisionHeaders.xml", "<headers/>"},
       {"xl/revisions/revisionLog1.xml", "<revisions/>"},
       {"xl/media/image1.png", "x"}});
  // Comparing the whole list fixes the wording, the counts and the order together, and also shows
  // that no other warning is added.
  EXPECT_EQ(analyse(full, 1).warnings,
            (std::vector<std::string>{
                "Le document contient 1 image(s) : leur contenu (photo, signature, scan) n'est pas analysé. "
                "Vérifiez-les ou supprimez-les avant de diffuser.",
                kNumbersNote,
                "Le classeur contient 1 tableau(x) croisé(s) dynamique(s) : la copie des données qu'ils gardent est "
                "traitée, et ils seront recalculés à l'ouverture du nouveau fichier.",
                "Le classeur contient 2 graphique(s) : leurs étiquettes et leurs titres sont traités comme les "
                "cellules.",
                "Le classeur est lié à 1 autre(s) fichier(s) : leur chemin est remplacé par « classeur-lie.xlsx » "
                "dans le nouveau fichier, et les valeurs copiées sont traitées. Les liaisons ne pourront plus être "
                "mises à jour.",
                "Le classeur contient des connexions à des sources de données (base, requête, fichier) : elles ne "
                "sont pas modifiées. Vérifiez-les ou supprimez-les dans Excel avant de diffuser.",
                "Le classeur garde l'historique des modifications d'un classeur partagé : il est analysé, mais il "
                "vaut mieux l'effacer dans Excel avant de diffuser.",
                "Le classeur contient 2 onglet(s) masqué(s) dans Excel : ils sont analysés et traités comme les "
                "autres."}));
  EXPECT_EQ(analyse(workbook({{"Feuil1", ""}}), 1).warnings,
            (std::vector<std::string>{kNumbersNote}))
      << "every workbook gets the note on numbers; its sheet name is text";

  const std::string no_text = "Aucun texte n'a été trouvé dans ce document.";
  // Blank text goes beyond ASCII: the no-break space U+00A0 and the ideographic space U+3000 must
  // count as blank too, or a document that looks empty would pass without the warning.
  for (const char* text : {"", "\n", "  \r\n\t\n\u00a0", "\u3000"}) {
    const Analysis a = analyse_text(text);
    EXPECT_EQ(a.warnings, std::vector<std::string>{no_text}) << "« " << text << " »";
    EXPECT_TRUE(a.detections.empty());
    EXPECT_EQ(a.format, "texte");
  }
  // Read as CSV, this line has only blank fields, but the check looks at the line's text, where
  // the semicolon is visible.
  EXPECT_TRUE(analyse_text(" ; \n", 4).warnings.empty()) << "a separator is text";
}

}  // namespace
}  // namespace vq::office
