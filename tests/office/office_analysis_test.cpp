// The analysis of Office, text and CSV documents built in memory: ids and
// character positions, notes, column and sheet-name findings, CSV fields.
#include "vq/office/office_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "package_fixtures.h"
#include "vq/office/office_document.h"

namespace vq::office {
namespace {

using detect::Category;
using records::Analysis;
using records::Detection;
using testing::bytes_of;
using testing::FixtureEntry;

constexpr std::uint8_t kTextKind = 3;

Analysis analyse(const std::vector<std::byte>& bytes, std::uint8_t kind, const detect::TermList& terms = {}) {
  auto analysis = analyse_office_document(bytes, kind, terms);
  if (!analysis) throw std::runtime_error(analysis.error());
  return std::move(*analysis);
}

Analysis analyse_text(std::string_view text, std::uint8_t kind = kTextKind) { return analyse(bytes_of(text), kind); }

// The characters [start, end) of a UTF-8 text.
std::string characters(std::string_view text, std::uint64_t start, std::uint64_t end) {
  std::size_t from = text.size();
  std::size_t to = text.size();
  std::uint64_t n = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (n == start) from = std::min(from, i);
    if (n == end) to = std::min(to, i);
    ++n;
  }
  return std::string(text.substr(from, to - from));
}

// Every detection names its block and covers its own text there, counted in
// characters.
void expect_positions_hold(const Analysis& analysis) {
  for (const Detection& d : analysis.detections) {
    ASSERT_TRUE(d.block) << d.id;
    ASSERT_LT(*d.block, analysis.blocks.size()) << d.id;
    EXPECT_EQ(characters(analysis.blocks[*d.block].text, d.char_start, d.char_end), d.text) << d.id;
  }
}

const Detection* find_id(const Analysis& analysis, std::string_view id) {
  const auto it = std::ranges::find(analysis.detections, id, &Detection::id);
  return it == analysis.detections.end() ? nullptr : &*it;
}

struct SheetFixture {
  std::string name;
  std::string data;  // what sheetData holds
  bool hidden = false;
};

std::string inline_cell(std::string_view reference, std::string_view text) {
  return "<c r=\"" + std::string(reference) + "\" t=\"inlineStr\"><is><t>" + std::string(text) + "</t></is></c>";
}

std::string row(int r, const std::vector<std::string>& texts) {
  std::string out = "<row r=\"" + std::to_string(r) + "\">";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (!texts[i].empty()) out += inline_cell(std::string(1, static_cast<char>('A' + i)) + std::to_string(r), texts[i]);
  }
  return out + "</row>";
}

std::vector<std::byte> workbook(const std::vector<SheetFixture>& sheets, const std::vector<std::string>& shared = {},
                                const std::vector<FixtureEntry>& more = {}) {
  std::string list;
  std::string rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  std::vector<FixtureEntry> entries{{"[Content_Types].xml", "<Types/>"}};
  for (std::size_t i = 1; i <= sheets.size(); ++i) {
    const std::string n = std::to_string(i);
    const SheetFixture& sheet = sheets[i - 1];
    list += "<sheet name=\"" + sheet.name + "\" sheetId=\"" + n + "\"" + (sheet.hidden ? " state=\"hidden\"" : "") +
            " r:id=\"rId" + n + "\"/>";
    rels += "<Relationship Id=\"rId" + n + "\" Target=\"worksheets/sheet" + n + ".xml\"/>";
    entries.push_back({"xl/worksheets/sheet" + n + ".xml", "<worksheet><sheetData>" + sheet.data + "</sheetData></worksheet>"});
  }
  entries.push_back({"xl/workbook.xml",
                     "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>" +
                         list + "</sheets></workbook>"});
  entries.push_back({"xl/_rels/workbook.xml.rels", rels + "</Relationships>"});
  if (!shared.empty()) {
    std::string sst = "<sst>";
    for (const std::string& item : shared) sst += "<si><t>" + item + "</t></si>";
    entries.push_back({"xl/sharedStrings.xml", sst + "</sst>"});
  }
  entries.insert(entries.end(), more.begin(), more.end());
  return testing::zip_package(entries);
}

const std::string kNumbersNote =
    "Les nombres ne sont analysés que dans les colonnes reconnues comme sensibles par leur en-tête (Téléphone, Date "
    "de naissance, Code postal…). Le texte affiché par les formules est analysé partout.";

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
  EXPECT_EQ(first->char_start, 21u) << "'É' is one character although it takes two bytes";
  EXPECT_EQ(first->category_label, "Nom de personne");
  EXPECT_EQ(first->page, 0u);
  EXPECT_TRUE(first->rects.empty() && first->boxes.empty() && !first->cell && !first->general && !first->area);
  const auto date = std::ranges::find(a.detections, Category::date, &Detection::category);
  ASSERT_NE(date, a.detections.end());
  EXPECT_FALSE(date->enabled) << "a date the engine leaves unticked stays unticked";
  EXPECT_EQ(date->id, "b3-3");
  EXPECT_EQ(a.format, "texte");
  EXPECT_TRUE(a.pages.empty());
  EXPECT_TRUE(a.ocr_pages.empty());
  EXPECT_TRUE(a.sheets.empty());
  EXPECT_TRUE(a.warnings.empty());
  EXPECT_EQ(a.blocks.size(), 4u);
}

TEST(OfficeAnalysis, FormatsAndPagesByKind) {
  const std::string body = "<w:document><w:body><w:p><w:r><w:t>Madame Claire DUPUIS</w:t></w:r></w:p></w:body></w:document>";
  const std::vector<FixtureEntry> slide{
      {"[Content_Types].xml", "<Types/>"},
      {"ppt/presentation.xml", "<p:presentation/>"},
      {"ppt/slides/slide1.xml", "<p:sld><a:p><a:r><a:t>Madame Claire DUPUIS</a:t></a:r></a:p></p:sld>"}};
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
    EXPECT_EQ(a.sheets.size(), c.kind == 1 || c.kind == 4 ? 1u : 0u) << c.format;
    EXPECT_EQ(std::ranges::count(a.warnings, kNumbersNote), c.kind == 1 ? 1 : 0) << c.format;
    ASSERT_FALSE(a.detections.empty()) << c.format;
    EXPECT_EQ(a.detections.front().text, "Claire DUPUIS") << c.format;
  }
}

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
  for (const char* text : {"", "\n", "  \r\n\t\n\u00a0", "\u3000"}) {
    const Analysis a = analyse_text(text);
    EXPECT_EQ(a.warnings, std::vector<std::string>{no_text}) << "« " << text << " »";
    EXPECT_TRUE(a.detections.empty());
    EXPECT_EQ(a.format, "texte");
  }
  EXPECT_TRUE(analyse_text(" ; \n", 4).warnings.empty()) << "a separator is text";
}

}  // namespace
}  // namespace vq::office
