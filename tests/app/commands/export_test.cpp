// Export of the current document: destinations that are an open document
// however they are written, destinations replaced whole, a write failing
// part-way, the verification's block and its forcing, the kept table, and
// the proposed name.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include "command_harness.h"
#include "package_fixtures.h"
#include "vq/office/office_document.h"
#include "vq/test/files.h"
#include "vq/test/temporary_folder.h"

namespace vq::commands::test {
namespace {

namespace fs = std::filesystem;

// Sends the export command through a Harness over real files in a temporary folder, then checks
// both the JSON answer and what the disk holds afterwards. The fixture opens a three-line letter
// as document 1 and keeps its detection ids. Tests hand all or some of these ids to export_args,
// so leaving one out is how a verification is made to fail. The kept table lives in the harness
// state and carries over from one export to the next within a test, so the order of the calls
// matters there. Tests needing other documents, resources or locks build their own Harness.
constexpr std::string_view kText =
    "Madame Camille Zorbec habite a Lyon.\nMadame Camille Zorbec est venue.\nMonsieur Paul Quenard aussi.\n";

std::string export_args(const std::vector<std::string>& ids, std::string_view mode, const fs::path& destination,
                        std::string_view forcer = "null") {
  // Only the ids and the destination go through js. The mode is quoted as it stands, and the
  // forcer goes in bare, so it must be a JSON literal such as null or true.
  return "{\"ids\":" + js(ids) + ",\"mode\":\"" + std::string(mode) + "\",\"destination\":" +
         js(destination.string()) + ",\"forcer\":" + std::string(forcer) + "}";
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().native());
  // directory_iterator gives no fixed order. Without the sort, two listings of an unchanged folder
  // could compare unequal.
  std::sort(names.begin(), names.end());
  return names;
}

class Export : public ::testing::Test {
 protected:
  // Declared before the harness, so destroyed after it: the files outlast the documents opened
  // from them.
  vq::test::TemporaryFolder folder;
  Harness h;
  fs::path source;
  std::vector<std::string> all;

  void SetUp() override {
    source = write_text(folder.path(), "lettre.txt", kText);
    all = detection_ids(h.open(source).at("analysis"));
    // Tests below write ids such as "b1-1" by hand. A fatal failure here skips the test body
    // instead of letting it run on other ids.
    ASSERT_EQ(all, (std::vector<std::string>{"b1-1", "b2-1", "b3-1"}));
  }
  // Returns a copy. The lock is a temporary that ends with the return statement, so a caller can
  // send the next command without still holding it.
  std::optional<table::Table> kept_table() { return *h.state.output_table.lock(); }
};

TEST_F(Export, AnOpenDocumentIsNeverTheDestinationHoweverWritten) {
  const fs::path other = write_text(folder.path(), "autre.txt", "Bonjour Paul Quenard.\n");
  h.open(other);
  // Opening autre.txt made it current. Going back to document 1 makes the letter the one exported,
  // with its own ids, and leaves autre.txt as merely another open tab.
  ASSERT_EQ(h.call("activer_document", R"({"id":1})"), "null");
  // The folder has to exist for "sous/.." to resolve, since the system looks up each component
  // before it steps back.
  fs::create_directory(folder / "sous");
  fs::create_directory_symlink(folder.path(), folder / "lien-dossier");
  fs::create_symlink(source, folder / "lien.txt");
  fs::create_hard_link(source, folder / "dur.txt");
  const std::string f = folder.path().string();
  // fs::path keeps the spelling it is given, so the doubled separators and dots reach the command
  // as written here.
  const std::string cases[] = {
      f + "//lettre.txt",               // doubled separator
      f + "/./lettre.txt",              // "." component
      f + "/lettre.txt/",               // trailing separator
      f + "/lien-dossier/lettre.txt",   // through a link to the folder
      f + "/sous/../lettre.txt",        // through ".."
      f + "/lien.txt",                  // a symbolic link to the source
      f + "/dur.txt",                   // a hard link to the source
      other.string(),                   // another tab's document
  };
  for (const std::string& destination : cases) {
    EXPECT_EQ(h.error("exporter", export_args(all, "masquer", destination)),
              "Choisissez un autre nom : le document d'origine n'est jamais écrasé.")
        << destination;
    // The hard link shares its content with lettre.txt, and the symbolic links lead to it. Reading
    // both open documents after each refusal shows a write that came in by another name.
    EXPECT_EQ(vq::test::read_file(source), kText) << destination;
    EXPECT_EQ(vq::test::read_file(other), "Bonjour Paul Quenard.\n") << destination;
  }
  // symlink_status looks at the link and not at its target: the refusal must not have put a
  // regular file in the link's place either.
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / "lien.txt")));
}

TEST_F(Export, AnotherExistingFileOrALinkToOneIsReplacedWhole) {
  // Far longer than the new output, so a write over the old bytes without truncation would leave a
  // tail of x and fail the comparison.
  const fs::path existing = write_text(folder.path(), "ancienne-sortie.txt", std::string(4000, 'x'));
  const fs::path target = write_text(folder.path(), "cible.txt", "le fichier visé par le lien\n");
  fs::create_symlink(target, folder / "lien-sortie.txt");
  for (const fs::path& destination : {existing, folder / "lien-sortie.txt"}) {
    const auto result = h.ok("exporter", export_args(all, "masquer", destination));
    EXPECT_EQ(result.at("path"), destination.string());
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(destination))) << destination;
    // The bar does not follow the length of the name: "Camille Zorbec" has 14 characters and "Paul
    // Quenard" 12, and both give the same one. The titles stay.
    EXPECT_EQ(vq::test::read_file(destination),
              "Madame ██████ habite a Lyon.\nMadame ██████ est venue.\nMonsieur ██████ aussi.\n")
        << destination;
  }
  // The link itself was replaced and not written through, so the file it pointed to keeps its
  // text.
  EXPECT_EQ(vq::test::read_file(target), "le fichier visé par le lien\n");
}

TEST_F(Export, AWriteFailingPartWayKeepsTheEarlierFileAndLeavesNoTemporary) {
  const fs::path destination = write_text(folder.path(), "sortie.txt", "ancien");
  // Listed once the destination exists, so an equal listing afterwards means that no extra file
  // was left and none was lost.
  const auto before = names_in(folder.path());
  rlimit previous{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
  // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail with
  // EFBIG, whose text is the "File too large" expected below.
  const auto handler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = previous;
  // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
  // again afterwards.
  small.rlim_cur = 20;  // the masked output is longer
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // The answer is kept and checked later: limit and handler apply to the whole process, so both
  // are put back before anything else runs.
  const std::string error = h.error("exporter", export_args(all, "pseudonymiser", destination));
  setrlimit(RLIMIT_FSIZE, &previous);
  signal(SIGXFSZ, handler);
  EXPECT_EQ(error, "Écriture impossible : File too large");
  EXPECT_EQ(vq::test::read_file(destination), "ancien");
  EXPECT_EQ(names_in(folder.path()), before);
  EXPECT_FALSE(kept_table());
}

TEST_F(Export, BlockedThenForced) {
  // A table planted by hand, whose document name no export here would give, shows whether a
  // blocked export touches the kept one.
  h.state.output_table.lock()->emplace(table::new_table("avant", {{"[X_1]", "x", {"x"}}}));
  const fs::path destination = folder / "sortie.txt";
  // Only the first of the two occurrences is treated: the second is found again.
  const std::string blocked = h.error("exporter", export_args({"b1-1"}, "pseudonymiser", destination));
  // The verification looks for the names that were treated. "b1-1" covers the first line, and the
  // same name on the second is found again. Paul Quenard was not among the ids, so his name is not
  // reported.
  EXPECT_EQ(blocked,
            "Export annulé : la vérification a trouvé des données encore présentes.\n"
            "« camille zorbec » est encore présent dans le document produit.");
  EXPECT_FALSE(fs::exists(destination));
  EXPECT_EQ(kept_table()->document, "avant");

  // Forcing writes the file but does not hide the result: the verification still answers false
  // with its one problem.
  const auto forced = h.ok("exporter", export_args({"b1-1"}, "pseudonymiser", destination, "true"));
  EXPECT_EQ(forced.at("verification").at("ok"), false);
  EXPECT_EQ(forced.at("verification").at("problems").size(), 1u);
  EXPECT_EQ(forced.at("force"), true);
  EXPECT_TRUE(fs::exists(destination));

  const auto passing = h.ok("exporter", export_args(all, "pseudonymiser", destination, "true"));
  EXPECT_EQ(passing.at("verification").at("ok"), true);
  // "force" says that a failing verification was overridden, not that forcing was asked for. Here
  // "forcer" was true, but nothing had to be overridden.
  EXPECT_EQ(passing.at("force"), false);

  // One problem per line, no line feed after the last.
  h.open(write_text(folder.path(), "deux.txt",
                    "Madame Camille Zorbec.\nMadame Camille Zorbec.\nMonsieur Paul Quenard.\nMonsieur Paul Quenard.\n"));
  EXPECT_EQ(h.error("exporter", export_args({"b1-1", "b3-1"}, "masquer", folder / "deux-sortie.txt")),
            "Export annulé : la vérification a trouvé des données encore présentes.\n"
            "« camille zorbec » est encore présent dans le document produit.\n"
            "« paul quenard » est encore présent dans le document produit.");
}

TEST_F(Export, TheKeptTable) {
  const fs::path first = folder / "premiere.txt";
  const auto a = h.ok("exporter", export_args(all, "pseudonymiser", first));
  const auto b = h.ok("exporter", export_args(all, "pseudonymiser", folder / "seconde.txt"));
  // Every single export numbers from 1.
  EXPECT_EQ(a.at("table"), b.at("table"));
  EXPECT_EQ(a.at("table").at(0).at("pseudonym"), "[PERSONNE_1]");
  EXPECT_EQ(kept_table()->document, "seconde.txt");
  // Three detections but two entries: both occurrences of Camille Zorbec share one pseudonym.
  EXPECT_EQ(kept_table()->entries.size(), 2u);
  // Read as raw text because a parsed nlohmann::json object sorts its keys, which would lose the
  // order checked here.
  const std::string raw = h.call("exporter", export_args(all, "masquer", folder / "ordre.txt")).value();
  std::size_t at = 0;
  for (const char* key : {"{\"path\":", ",\"report\":{\"zones\":", ",\"verification\":{\"ok\":", ",\"table\":[]",
                          ",\"force\":false}"}) {
    const std::size_t found = raw.find(key, at);
    EXPECT_NE(found, std::string::npos) << key << " in " << raw;
    // Each search starts where the last key was found, so a key that comes too early is missed.
    // After a miss the position is npos and the later searches fail as well.
    at = found;
  }
  // The masked export above cleared the table. This one puts a table back, so that the empty
  // export has something to clear.
  h.ok("exporter", export_args(all, "pseudonymiser", folder / "seconde.txt"));

  // Nothing treated still writes a cleaned copy, and no table.
  const auto empty = h.ok("exporter", export_args({}, "pseudonymiser", folder / "vide.txt"));
  EXPECT_EQ(empty.at("table"), nlohmann::json::array());
  EXPECT_EQ(vq::test::read_file(folder / "vide.txt"), kText);
  EXPECT_FALSE(kept_table());

  h.ok("exporter", export_args(all, "pseudonymiser", first));
  // Without a table at this point, its absence after the masked export would prove nothing.
  ASSERT_TRUE(kept_table());
  const auto masked = h.ok("exporter", export_args(all, "masquer", first));
  EXPECT_EQ(masked.at("table"), nlohmann::json::array());
  EXPECT_FALSE(kept_table());
  EXPECT_EQ(h.error("enregistrer_table", "{\"destination\":" + js((folder / "t.csv").string()) + "}"),
            "Aucune table de correspondance à enregistrer.");
}

TEST_F(Export, NoCurrentDocument) {
  ASSERT_EQ(h.call("fermer_document", R"({"id":1})"), "null");
  EXPECT_EQ(h.error("exporter", export_args(all, "masquer", folder / "x.txt")), "Aucun document ouvert.");
  EXPECT_EQ(h.error("nom_par_defaut", R"({"mode":"masquer"})"), "Aucun document ouvert.");
}

TEST(ExportName, BesideTheDocumentAndForTheSampleInHomeDocuments) {
  vq::test::TemporaryFolder folder;
  Harness h;
  h.open(write_text(folder.path(), "note.txt", "Bonjour.\n"));
  // The suffix goes between the stem and the extension, and the folder is the document's own.
  EXPECT_EQ(h.ok("nom_par_defaut", R"({"mode":"masquer"})"), (folder / "note-masque.txt").string());

  h.ports.resources = VQ_RESOURCES_DIR;
  h.ports.home = folder / "maison";
  fs::create_directories(folder / "maison" / "Documents");
  ASSERT_TRUE(h.call("ouvrir_exemple"));
  const fs::path proposed = h.ok("nom_par_defaut", R"({"mode":"pseudonymiser"})").get<std::string>();
  EXPECT_EQ(proposed, folder / "maison" / "Documents" / "Exemple fictif-pseudonymise.pdf");
  // Writes the proposed file so that the name is taken. The next proposal then adds " 2" before
  // the extension.
  h.ok("exporter", export_args({}, "pseudonymiser", proposed));
  EXPECT_EQ(h.ok("nom_par_defaut", R"({"mode":"pseudonymiser"})"),
            (folder / "maison" / "Documents" / "Exemple fictif-pseudonymise 2.pdf").string());
}

// A term the text never shows, repeated in a picture's alt text: the
// export treats the terms the document was last analysed with.
TEST(ExportTerms, TheTermsOfTheLastAnalysisAreTreatedOutsideTheText) {
  // Vintrac stands only in the picture's descr attribute and in no w:t run.
  const std::string document =
      "<?xml version=\"1.0\"?><w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
      "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\"><w:body>"
      "<w:p><w:r><w:t>Dossier complet.</w:t></w:r></w:p><w:p><w:r><w:drawing><wp:inline>"
      "<wp:docPr id=\"1\" name=\"Image 1\" descr=\"Photo de M. Vintrac\"/></wp:inline></w:drawing></w:r></w:p>"
      "</w:body></w:document>";
  const struct {
    const char* opened_with;
    std::optional<std::string> set_again;
    bool kept;
    const char* why;
  } cases[] = {
      {R"(["Vintrac"])", std::nullopt, false, "the opening's terms"},
      {"null", R"(["personne\u001fVintrac"])", false, "terms given again, with a category"},
      {R"(["Vintrac"])", "[]", true, "terms taken away are no longer treated"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    vq::test::TemporaryFolder folder;
    Harness h;
    const fs::path source = folder / "lettre.docx";
    vq::test::write_file(source, office::testing::word_package(document));
    nlohmann::json analysis = h.open(source, c.opened_with).at("analysis");
    // Replaces the first analysis, so the ids exported below belong to the latest one.
    if (c.set_again) analysis = h.ok("definir_termes", "{\"terms\":" + *c.set_again + "}");
    const fs::path output = folder / "sortie.docx";
    ASSERT_TRUE(h.call("exporter", export_args(detection_ids(analysis), "masquer", output)));
    const auto written = office::open_office_document(vq::test::read_file_bytes(output), office::kWordKind);
    ASSERT_TRUE(written) << written.error();
    // A docx is a compressed archive, so a search of its raw bytes could miss the term. The main
    // part is read from the reopened package, which must outlive the views into it.
    const auto& entries = written->package()->entries;
    const auto main = std::ranges::find(entries, std::string("word/document.xml"), &office::PackageEntry::name);
    ASSERT_NE(main, entries.end());
    const std::string_view text(reinterpret_cast<const char*>(main->data.data()), main->data.size());
    EXPECT_EQ(text.find("Vintrac") != std::string_view::npos, c.kept) << text;
  }
}

TEST(ExportConcurrency, SwitchingDuringAnExportAnswersAfterIt) {
  vq::test::TemporaryFolder folder;
  Harness h;
  h.open(write_text(folder.path(), "a.txt", "Madame Camille Zorbec.\n"));
  h.open(write_text(folder.path(), "b.txt", "Bonjour.\n"));
  // Holding the engine makes the export wait part-way. The optional allows the lock to be released
  // before the end of the scope.
  auto engine = std::make_optional(h.state.pdfium.lock());
  auto exporting = h.send("exporter", export_args({"b1-1"}, "masquer", folder / "sortie.txt"));
  // Gives the export time to start first; the switch must come second for the test to mean
  // anything.
  std::this_thread::sleep_for(100ms);
  auto switching = h.send("activer_document", R"({"id":1})");
  EXPECT_EQ(switching.wait_for(100ms), std::future_status::timeout);
  engine.reset();
  // The export still treats the document that was current when it began.
  const auto exported = exporting.get();
  ASSERT_TRUE(exported) << exported.error();
  // "b1-1" is the name in a.txt. Had the switch gone first, the output would be that letter,
  // masked, and not b.txt unchanged.
  EXPECT_EQ(vq::test::read_file(folder / "sortie.txt"), "Bonjour.\n");
  EXPECT_EQ(switching.get(), "null");
}

}  // namespace
}  // namespace vq::commands::test
