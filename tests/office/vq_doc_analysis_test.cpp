// End to end with the development tool: the documents written by
// fixtures/make_documents.py analysed by `vq-doc analyse`, and the broken
// packages refused with their message at once.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "vq/test/programs.h"
#include "vq/test/temporary_folder.h"

namespace vq::office {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// The status starts at -1, which differs from both exit codes the tests expect, 0 for an analysis
// and 1 for a refusal.
struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
  std::chrono::steady_clock::duration elapsed{};
};

// Runs vq-doc without a shell, its output streams kept in files.
ToolRun vq_doc(const std::vector<std::string>& args, const fs::path& scratch) {
  // The program itself comes first, as argv expects; the caller's arguments follow untouched, so
  // blanks in a path need no quoting.
  std::vector<std::string> argv{VQ_DOC_TOOL};
  argv.insert(argv.end(), args.begin(), args.end());
  const auto start = std::chrono::steady_clock::now();
  // The two file names are fixed, so runs sharing a scratch folder must follow one another. The
  // output is handed back as strings and a later run does not change it.
  auto kept = vq::test::run_program_keeping(argv, {scratch / "stdout.txt", scratch / "stderr.txt"});
  // Braces evaluate from left to right, so the clock is read last; the time covers the start of
  // the process as well as its work.
  return {kept.status, std::move(kept.output), std::move(kept.errors), std::chrono::steady_clock::now() - start};
}

// Writes the documents once for the whole suite, because starting the Python script for each test
// would be slow. The tests share the folder, so none should alter a document another one reads.
class VqDocAnalysis : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new vq::test::TemporaryFolder();
    // This command does go through a shell, unlike the runs of the tool; the single quotes keep
    // blanks in either path from splitting an argument.
    const std::string command = "/usr/bin/python3 '" + std::string(VQ_OFFICE_FIXTURES) + "/make_documents.py' '" +
                                folder_->path().string() + "'";
    // Without the documents no test can succeed, so the command is printed to let it be run by
    // hand.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  static void TearDownTestSuite() {
    delete folder_;
    // Cleared so that no stale pointer is left; the suite may be set up again in the same process
    // when tests are repeated.
    folder_ = nullptr;
  }

  // The analysis of one generated document; the test fails unless vq-doc
  // exits 0.
  static Json analyse(const std::string& name) {
    // The documents' folder also serves as scratch, so the captured streams land beside them.
    const ToolRun run = vq_doc({"analyse", (folder_->path() / name).string()}, folder_->path());
    // A fatal check needs a function returning void, so this one only records the failure,
    // together with what the tool wrote to its error stream.
    EXPECT_EQ(run.status, 0) << name << ": " << run.err;
    // Parsing the output of a failed run would throw and hide the message recorded above.
    if (run.status != 0) return Json::object();
    return Json::parse(run.out);
  }

  static vq::test::TemporaryFolder* folder_;
};

// The static member needs this definition outside the class; it stays null until the suite is set
// up.
vq::test::TemporaryFolder* VqDocAnalysis::folder_ = nullptr;

// "label|id|category|text" of every detection, in list order.
std::vector<std::string> findings(const Json& analysis) {
  std::vector<std::string> out;
  for (const Json& d : analysis["detections"]) {
    // A detection holds the position of its block in the block list, and the label is read from
    // there. Joining the fields into one string lets a whole analysis be compared at once, with
    // differences readable in the failure.
    const Json& block = analysis["blocks"][d["block"].get<std::size_t>()];
    out.push_back(block["label"].get<std::string>() + "|" + d["id"].get<std::string>() + "|" +
                  d["category"].get<std::string>() + "|" + d["text"].get<std::string>());
  }
  return out;
}

// The conversion throws if the entry is not a list of strings.
std::vector<std::string> warnings(const Json& analysis) { return analysis["warnings"].get<std::vector<std::string>>(); }

TEST_F(VqDocAnalysis, WordDocumentWithItsSideParts) {
  const Json a = analyse("lettre.docx");
  EXPECT_EQ(a["format"], "docx");
  // The order is part of the check: body first, then header, footer, comments and footnotes. Text
  // in a tracked deletion counts as well, since it is still stored in the file.
  EXPECT_EQ(findings(a), (std::vector<std::string>{
                             "Document|b1-1|personne|Claire DUPUIS",
                             "Document|b2-1|personne|Paul GIRARDIN",  // in the tracked deletion
                             "En-tête|b3-1|personne|Hélène MARTIN",
                             "Pied de page|b4-1|personne|Jacques LEFEBVRE",
                             "Commentaires|b5-1|personne|Marc LEROY",
                             "Notes de bas de page|b6-1|personne|Sophie BERNARD",
                         }));
  // The count of images is written into the message, so adding a picture to the generated letter
  // changes this text.
  EXPECT_EQ(warnings(a), std::vector<std::string>{"Le document contient 1 image(s) : leur contenu (photo, signature, "
                                                  "scan) n'est pas analysé. Vérifiez-les ou supprimez-les avant de "
                                                  "diffuser."});
  EXPECT_TRUE(a["pages"].empty() && a["ocr_pages"].empty() && a["sheets"].empty());
}

TEST_F(VqDocAnalysis, WorkbookWithSensitiveColumnsAndSheets) {
  const Json a = analyse("clients.xlsx");
  EXPECT_EQ(a["format"], "xlsx");
  // Cells are found in two ways: by their own text, and through a header that marks the column as
  // sensitive. The bare numbers such as 612345678 depend on the second way, as the warning below
  // explains. The sheet names form a block of their own.
  EXPECT_EQ(findings(a),
            (std::vector<std::string>{
                "Feuille 1|b11-1|date|15/03/1985",  // unticked by the engine, ticked by its column
                "Feuille 1|b13-1|date|01/01/1981",
                "Cellules|b4-c1|personne|Garnier",
                "Feuille 1|b10-c2|telephone|612345678",
                "Cellules|b5-c3|personne|Lambert",
                "Feuille 1|b12-c4|telephone|698765432",
                "Cellules|b7-v1|personne|Garnier",  // "RDV Garnier 14h" on the hidden sheet
                "Cellules|b9-v2|personne|Lambert",
                "Noms des onglets|b15-o2|personne|Lambert",
            }));
  // Covers the dates too: a sensitive column is enough to tick a finding.
  for (const Json& d : a["detections"]) EXPECT_TRUE(d["enabled"].get<bool>()) << d["id"];
  // Positions in the detection list follow the findings compared above: 0 is the first date and 3
  // the first telephone.
  EXPECT_EQ(a["detections"][0]["reason"], "Colonne « Date de naissance » de l'onglet « Clients »");
  // A numeric cell cannot keep a leading zero. The key puts it back, 612345678 becoming
  // 0612345678, while the text shown stays as the cell has it.
  EXPECT_EQ(a["detections"][3]["key"], "TELEPHONE:0612345678");
  EXPECT_EQ(warnings(a),
            (std::vector<std::string>{
                "Les nombres ne sont analysés que dans les colonnes reconnues comme sensibles par leur en-tête "
                "(Téléphone, Date de naissance, Code postal…). Le texte affiché par les formules est analysé partout.",
                "Le classeur contient 1 onglet(s) masqué(s) dans Excel : ils sont analysés et traités comme les "
                "autres."}));
  // Fatal, because the three sheets are indexed next.
  ASSERT_EQ(a["sheets"].size(), 3u);
  EXPECT_EQ(a["sheets"][0]["name"], "Clients");
  EXPECT_EQ(a["sheets"][0]["cells"].size(), 12u);
  EXPECT_EQ(a["sheets"][1]["name"], "Lambert");
  EXPECT_EQ(a["sheets"][2]["name"], "Archives");
  // The hidden sheet is listed with the others and only marked, which matches the warning that it
  // is treated alike.
  EXPECT_TRUE(a["sheets"][2]["hidden"].get<bool>());
}

TEST_F(VqDocAnalysis, PresentationSlideNotesAndComment) {
  const Json a = analyse("reunion.pptx");
  EXPECT_EQ(a["format"], "pptx");
  EXPECT_EQ(findings(a), (std::vector<std::string>{
                             "Diapositive 1|b1-1|personne|Claire DUPUIS",
                             "Notes de la diapositive 1|b2-1|personne|Paul GIRARDIN",
                             "Commentaires|b3-1|personne|Hélène MARTIN",
                         }));
  EXPECT_TRUE(warnings(a).empty());
  EXPECT_TRUE(a["sheets"].empty());
}

TEST_F(VqDocAnalysis, CsvAndTsv) {
  const Json csv = analyse("contacts.csv");
  EXPECT_EQ(csv["format"], "csv");
  // The label is empty, so each entry begins with the bar. Names and places found through their
  // columns mix with those found in the text, in order of their place in the file.
  EXPECT_EQ(findings(csv), (std::vector<std::string>{
                               "|b2-1|telephone|06 12 34 56 78",
                               "|b2-2|personne|Claire DUPUIS",
                               "|b2-k1|personne|Garnier",
                               "|b2-k2|lieu|Lyon",
                               "|b3-k3|personne|Lambert",  // "  Lambert ": the blanks are not taken
                               "|b3-k4|lieu|Paris",
                               "|b3-k5|telephone|612345678",
                           }));
  // Two leading blanks are skipped, so the value starts at 2; its seven letters end at 9, the end
  // being one past the last character.
  EXPECT_EQ(csv["detections"][4]["char_start"], 2);
  EXPECT_EQ(csv["detections"][4]["char_end"], 9);
  ASSERT_EQ(csv["sheets"].size(), 1u);
  EXPECT_EQ(csv["sheets"][0]["name"], "Tableau");

  const Json tsv = analyse("contacts.tsv");
  // A TSV file is reported under the same format name as CSV; only its separator differs.
  EXPECT_EQ(tsv["format"], "csv");
  EXPECT_EQ(findings(tsv).size(), 6u);
  EXPECT_EQ(tsv["detections"][4]["text"], "Paris");
  EXPECT_EQ(tsv["detections"][4]["char_start"], 8);
}

TEST_F(VqDocAnalysis, TextInEveryEncodingGivesTheSameFindings) {
  const Json utf8 = analyse("note.txt");
  // The format name is the French word, as the tool prints it.
  EXPECT_EQ(utf8["format"], "texte");
  EXPECT_EQ(findings(utf8), (std::vector<std::string>{
                                "|b1-1|personne|Élodie BÉRANGER",
                                "|b1-2|adresse|12 rue des Lilas",
                                "|b1-3|lieu|69001 Lyon",
                                "|b2-1|telephone|06 12 34 56 78",
                            }));
  // Offsets count characters and not bytes. A byte offset would grow with each accented letter
  // before it in UTF-8 and would differ between encodings, so the comparison below could not hold.
  EXPECT_EQ(utf8["detections"][1]["char_start"], 31) << "'É' counts as one character";
  for (const char* name : {"note-1252.txt", "note-utf16.txt"}) {
    const Json other = analyse(name);
    // Whole lists are compared, ids and offsets included, so the encoding must leave no trace once
    // the text is decoded.
    EXPECT_EQ(other["detections"], utf8["detections"]) << name;
    EXPECT_EQ(other["blocks"], utf8["blocks"]) << name;
  }
}

TEST_F(VqDocAnalysis, BrokenPackagesAreRefusedAtOnce) {
  // Three ways to be refused: an archive that cannot be read, an entry whose unpacked size of
  // 1073741824 bytes (1 GiB) is out of proportion, and XML that declares a document type.
  const struct {
    const char* name;
    const char* message;
  } cases[] = {
      {"abime.docx",
       "Ce fichier n'est pas un document Office valide (archive illisible). S'il est protégé par un mot de passe, "
       "retirez la protection puis réessayez."},
      {"bombe.docx",
       "Archive : entrée « word/document.xml » : taille décompressée démesurée (1073741824 octets)"},
      {"entites.docx", "word/document.xml : XML illisible (déclaration de type de document refusée)"},
  };
  for (const auto& c : cases) {
    // Calls the tool directly, because the helper for analyses expects an exit status of 0.
    const ToolRun run = vq_doc({"analyse", (folder_->path() / c.name).string()}, folder_->path());
    EXPECT_EQ(run.status, 1) << c.name;
    // Searches for the message within the error stream, so the tool may print other text around
    // it.
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << ": " << run.err;
    // A refusal must leave the output stream empty, so that a caller reading JSON never gets half
    // a result.
    EXPECT_TRUE(run.out.empty()) << c.name;
    // The limit includes starting the process, so a busy machine uses up part of the second.
    EXPECT_LT(run.elapsed, std::chrono::seconds(1)) << c.name;
  }
}

}  // namespace
}  // namespace vq::office
