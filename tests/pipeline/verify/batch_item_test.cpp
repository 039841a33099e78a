// One file of a batch on generated PDFs and images, in a real temporary
// folder: what is written, under which name, and what the item records.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "image_fixtures.h"
#include "road_fixtures.h"
#include "vq/pipeline/batch_item.h"
#include "vq/test/files.h"
#include "vq/test/temporary_folder.h"

namespace vq::pipeline {
namespace {

using Mode = records::ExportMode;

namespace fs = std::filesystem;

// Gives a test an input folder, an output folder and one PseudonymMemory that its process calls
// share, as files of one batch would. Sources go under "in" and results under "out", so written()
// lists nothing but what the treatment produced.
class BatchItem : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(folder.path() / "in");
    fs::create_directories(out());
  }
  // The engine outlives a single test. Without this reset, a recogniser installed by one test
  // would still answer in the next.
  void TearDown() override { pdf::test::engine().use_recogniser(nullptr); }

  fs::path out() const { return folder.path() / "out"; }
  // The name may contain a folder, as in "a/rapport.pdf", hence the creation of the parent before
  // writing.
  fs::path source(const std::string& name, const image::test::Bytes& bytes) {
    const fs::path path = folder.path() / "in" / name;
    fs::create_directories(path.parent_path());
    vq::test::write_file(path, bytes);
    return path;
  }
  std::vector<fs::path> written() const {
    std::vector<fs::path> names;
    for (const auto& entry : fs::directory_iterator(out())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Leaves the record in the fixture's item, overwriting that of an earlier call. A test that
  // treats two files and wants both records calls process_into with an Item of its own.
  std::expected<std::vector<table::Correspondence>, std::string> process(const fs::path& path, Mode mode) {
    return process_into(path, mode, item);
  }
  // The file treated as the batch treats it, its record left in `record`.
  std::expected<std::vector<table::Correspondence>, std::string> process_into(const fs::path& path, Mode mode,
                                                                              Item& record) {
    const detect::TermList terms;
    TreatedFile treated = process_document_to_folder(pdf::test::session(), {path, out(), mode, terms}, memory,
                                                     default_env());
    // The record is handed over before the outcome is examined, so status and message can be
    // checked after a failure too. An item without an output path counts as failed, and its
    // message becomes the error.
    record = std::move(treated.item);
    if (!record.output) return std::unexpected(record.message);
    return std::move(treated.entries);
  }

  vq::test::TemporaryFolder folder;
  PseudonymMemory memory;
  Item item;
};

// Having nothing to treat is a success with an output, not a skipped file: the copy is written
// under the usual name, with zero treated findings and an empty table.
TEST_F(BatchItem, NoFindingWritesACleanedCopy) {
  const auto path = source("note.pdf", test::text_pdf({{"Fait pour servir et valoir ce que de droit."}}));
  auto entries = process(path, Mode::mask);
  ASSERT_TRUE(entries.has_value()) << entries.error();
  EXPECT_TRUE(entries->empty());
  EXPECT_EQ(item.treated, 0u);
  EXPECT_EQ(item.status, ItemStatus::ok);
  EXPECT_EQ(item.message, "Aucune donnée détectée : copie nettoyée (métadonnées retirées).");
  EXPECT_EQ(item.output, (out() / "note-masque.pdf").string());
  EXPECT_EQ(written(), (std::vector<fs::path>{"note-masque.pdf"}));
}

TEST_F(BatchItem, TickedFindingsAreTreatedAndTheUntickedCounted) {
  const auto path = source("rapport.pdf", test::text_pdf({{"Monsieur Jean Zorbec, contact jean.zorbec@exemple.fr",
                                                           "Dossier ouvert le 05/06/2021."}}));
  auto entries = process(path, Mode::pseudonymise);
  ASSERT_TRUE(entries.has_value()) << entries.error();
  // The two counts have to differ: detections includes the unticked date, treated does not.
  EXPECT_GT(item.detections, item.treated) << "the date starts unticked and is not treated";
  EXPECT_EQ(item.status, ItemStatus::ok);
  EXPECT_EQ(item.message, std::to_string(item.treated) + " donnée(s) traitée(s), vérifié.");
  EXPECT_FALSE(entries->empty());
  // Reads the written file back with a separate text extraction, so the check rests on the output
  // itself and not on what the item claims.
  const std::string text = test::pdftotext(out() / "rapport-pseudonymise.pdf");
  EXPECT_EQ(text.find("Zorbec"), std::string::npos) << text;
  EXPECT_NE(text.find("05/06/2021"), std::string::npos) << "an unticked date is left: " << text;
}

TEST_F(BatchItem, AVerificationFailureWritesNothing) {
  // The birth date is ticked, the same date as an ordinary date is not: the
  // output would still show it.
  const auto path = source("acte.pdf", test::text_pdf({{"Monsieur Jean Zorbec, né le 12/03/1980 à Lyon.",
                                                        "Rendez-vous le 12/03/1980 au cabinet."}}));
  // A copy of the memory from before the call. The file is numbered before its verification fails,
  // so equality afterwards shows that these numbers were given back and the next file will not
  // start with a gap.
  const PseudonymMemory before = memory;
  auto entries = process(path, Mode::pseudonymise);
  ASSERT_FALSE(entries.has_value());
  EXPECT_TRUE(entries.error().starts_with("Non écrit : la vérification a trouvé des données encore présentes. « "
                                          "12/03/1980 » est encore lisible dans le texte de la page 1."))
      << entries.error();
  // The status refuse stands for a file that was treated and then held back by the verification,
  // and erreur for one that could not be treated at all.
  EXPECT_EQ(item.status, ItemStatus::refuse);
  EXPECT_FALSE(item.output.has_value());
  EXPECT_TRUE(written().empty());
  EXPECT_EQ(memory, before) << "a failed file consumes no pseudonym number";
}

TEST_F(BatchItem, ARefusedFormatLeavesTheStatusAsTheBatchSetIt) {
  // Sixteen zero bytes under a .heic name: the content is no usable image, so the file fails
  // before there is anything to verify.
  const auto path = source("photo.heic", image::test::Bytes(16, std::byte{0}));
  auto entries = process(path, Mode::mask);
  ASSERT_FALSE(entries.has_value());
  EXPECT_FALSE(entries.error().empty());
  EXPECT_EQ(item.status, ItemStatus::erreur);
  EXPECT_TRUE(written().empty());
}

TEST_F(BatchItem, SameNamesFromTwoFoldersNeverOverwriteEachOther) {
  const auto a = source("a/rapport.pdf", test::text_pdf({{"Contact : jean.zorbec@exemple.fr"}}));
  const auto b = source("b/rapport.pdf", test::text_pdf({{"Contact : marline.quessac@exemple.fr"}}));
  auto first = process(a, Mode::pseudonymise);
  ASSERT_TRUE(first.has_value()) << first.error();
  // A separate record, so that the second result does not overwrite the first one in the fixture.
  Item second_item;
  auto second = process_into(b, Mode::pseudonymise, second_item);
  ASSERT_TRUE(second.has_value()) << second.error();
  // The numbered name sorts first because a space comes before a dot. It belongs to the second
  // file, which found the plain name taken.
  EXPECT_EQ(written(), (std::vector<fs::path>{"rapport-pseudonymise 2.pdf", "rapport-pseudonymise.pdf"}));
  ASSERT_EQ(second->size(), 1u);
  // The second address is the only one in its file, yet it gets 2, because both calls share the
  // fixture's memory.
  EXPECT_EQ((*second)[0].pseudonym, "[EMAIL_2]") << "numbering continues across the batch";
}

TEST_F(BatchItem, AScanReadByOcrIsTreatedVerifiedByOcrAgainAndToBeReRead) {
  // Real recognition: the output page is recognised again, and only blacked
  // pixels remain where the address was.
  const auto path = source("scan.pdf", pdf::test::scanned_page(595, 842, {{"Contact : jean.zorbec@exemple.fr", {60, 700}},
                                                                          {"Fait pour servir et valoir.", {60, 660}}},
                                                               18));
  auto entries = process(path, Mode::mask);
  ASSERT_TRUE(entries.has_value()) << entries.error();
  // An ASSERT, because with nothing recognised the message checked below would be the one for a
  // cleaned copy, and the test would prove nothing about treated scans.
  ASSERT_GT(item.treated, 0u);
  EXPECT_EQ(item.status, ItemStatus::a_relire);
  EXPECT_EQ(item.message,
            std::to_string(item.treated) + " donnée(s) traitée(s), vérifié. Lu par OCR : relisez le résultat.");
  EXPECT_EQ(written(), (std::vector<fs::path>{"scan-masque.pdf"}));
}

TEST_F(BatchItem, AnImageIsToBeReRead) {
  // Installs a recogniser that returns no lines, so the result does not depend on real recognition
  // of a plain coloured picture.
  pdf::test::engine().use_recogniser(std::make_shared<pdf::test::ScriptedRecogniser>(std::vector<pdf::OcrLine>{}));
  const auto pixels =
      image::test::rgb_image(40, 30, [](std::uint32_t, std::uint32_t) { return image::test::Rgb{200, 10, 10}; });
  const auto path = source("scan.png", image::test::encode_png(pixels));
  auto entries = process(path, Mode::mask);
  ASSERT_TRUE(entries.has_value()) << entries.error();
  // An image is marked for re-reading even when nothing was found in it, although the message then
  // has no sentence about OCR. The status, not the message, is what tells the two cases apart.
  EXPECT_EQ(item.status, ItemStatus::a_relire);
  EXPECT_EQ(item.message, "Aucune donnée détectée : copie nettoyée (métadonnées retirées).");
  EXPECT_EQ(written(), (std::vector<fs::path>{"scan-masque.png"}));
}

// The generated letter, workbook and CSV file of the Office export's end to
// end test, each treated as a batch file.
TEST_F(BatchItem, OfficeDocumentsComeOutOk) {
  const fs::path documents = folder.path() / "in" / "office";
  // The quotes keep paths with blanks in one piece for the shell. The test needs python3 on the
  // PATH and stops here, showing the command, if the generation fails.
  const std::string command = "python3 '" + std::string(VQ_EXPORT_FIXTURES) + "' '" + documents.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  for (const char* name : {"lettre.docx", "clients.xlsx", "clients.csv"}) {
    // Starts from a blank record for each document, so that a value left by the previous one
    // cannot satisfy the checks.
    item = Item{};
    auto entries = process(documents / name, Mode::pseudonymise);
    ASSERT_TRUE(entries.has_value()) << name << ": " << entries.error();
    EXPECT_GT(item.treated, 0u) << name;
    EXPECT_EQ(item.status, ItemStatus::ok) << name << ": " << item.message;
    EXPECT_EQ(item.message, std::to_string(item.treated) + " donnée(s) traitée(s), vérifié.") << name;
    EXPECT_FALSE(entries->empty()) << name;
  }
  // clients.csv and clients.xlsx share a stem but not an extension, so their outputs do not
  // collide and neither gets a number.
  EXPECT_EQ(written(), (std::vector<fs::path>{"clients-pseudonymise.csv", "clients-pseudonymise.xlsx",
                                              "lettre-pseudonymise.docx"}));
}

}  // namespace
}  // namespace vq::pipeline
