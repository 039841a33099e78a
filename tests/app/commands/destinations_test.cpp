// Where the table, restore and batch-report saves may write: never over an
// open document however the path reaches it, never over the restore's own
// source or table file nor over a batch's files; another existing file only
// when the call says "remplacer" (the report, whose path always comes from
// the save dialog, replaces it).
#include <gtest/gtest.h>

#include <functional>
#include <span>

#include "command_harness.h"
#include "vq/test/files.h"
#include "vq/test/temporary_folder.h"

namespace vq::commands::test {
namespace {

namespace fs = std::filesystem;

// The same text answers for an open document, for a link to one, and for a file the batch read.
constexpr std::string_view kDocumentKept = "Choisissez un autre nom : le document d'origine n'est jamais écrasé.";
constexpr std::string_view kPassword = "mot de passe long";

// One attempt to write, with the exact error expected. Destinations are names inside the test
// folder, and check() reads them before the call, so a row names something that already exists.
struct Row {
  const char* why;
  const char* destination;  // in the folder
  bool replace;
  std::string error;  // empty: written
};

class Destinations : public ::testing::Test {
 protected:
  // The order matters. The two documents are opened first, the table is saved and reopened, the
  // links are made, and the bytes are recorded last, so that the snapshot includes the table file
  // as saved.
  void SetUp() override {
    h.open(write_text(folder.path(), "a.txt", "Madame Camille Zorbec.\n"));
    h.open(write_text(folder.path(), "b.txt", "Monsieur Paul Quenard.\n"));
    write_text(folder.path(), "r.txt", "Bonjour [PERSONNE_1].\n");
    write_text(folder.path(), "autre.txt", "ancien\n");
    // The table is placed directly in the state, which spares an export. It maps [PERSONNE_1] to
    // Camille Zorbec, the only marker in r.txt.
    h.state.output_table.lock()->emplace(
        table::new_table("r.txt", {{"[PERSONNE_1]", "personne", {"Camille Zorbec"}}}));
    EXPECT_EQ(h.call("enregistrer_table", save("t.vqtable", false)), "null");
    // Opening the file just saved makes it the table that restores use, and so a file they must
    // not overwrite.
    h.ok("ouvrir_table", "{\"path\":" + js(path("t.vqtable")) + ",\"motDePasse\":" + js(std::string(kPassword)) + "}");
    // The two links need different detection. A symbolic link resolves to the path of a.txt,
    // whereas a hard link is a second name for the file b.txt, which no path resolution reveals.
    fs::create_symlink(folder / "a.txt", folder / "lien.txt");
    fs::create_hard_link(folder / "b.txt", folder / "dur.txt");
    // The links are left out, since reading them gives the bytes of a.txt and b.txt, which are
    // already recorded.
    for (const char* name : {"a.txt", "b.txt", "r.txt", "autre.txt", "t.vqtable"}) {
      before.emplace_back(name, vq::test::read_file(folder / name));
    }
  }

  std::string path(std::string_view name) const { return (folder / name).string(); }
  // Builds the arguments by hand. js() quotes the strings, and the flag is written as a bare JSON
  // boolean.
  std::string save(std::string_view name, bool replace) const {
    return "{\"destination\":" + js(path(name)) + ",\"motDePasse\":" + js(std::string(kPassword)) +
           ",\"remplacer\":" + (replace ? "true" : "false") + "}";
  }
  // The source is always r.txt, so a row that names r.txt as its destination tries to write a file
  // over itself.
  std::string restore(std::string_view name, bool replace) const {
    return "{\"source\":" + js(path("r.txt")) + ",\"destination\":" + js(path(name)) +
           ",\"remplacer\":" + (replace ? "true" : "false") + "}";
  }

  // Runs the rows; a refused row leaves every file as it was, a written one
  // changes its destination.
  void check(const char* command, std::span<const Row> rows, const std::function<std::string(const Row&)>& args) {
    // The rows share one folder and run in order. A row that replaces autre.txt must come last,
    // because every refused row compares that file with the bytes recorded in SetUp.
    for (const Row& row : rows) {
      // Read before the call, so that a row expected to write can prove that the bytes really
      // changed and not only that the command answered without error.
      const std::string target = vq::test::read_file(folder / row.destination);
      const Answer answer = h.call(command, args(row));
      if (row.error.empty()) {
        EXPECT_TRUE(answer) << command << ", " << row.why << ": " << answer.error();
        EXPECT_NE(vq::test::read_file(folder / row.destination), target) << command << ", " << row.why;
      } else {
        // An answer without error is turned into the word "written", so a wrong success shows up
        // as a readable mismatch and error() is not read on a success.
        EXPECT_EQ(answer ? "written" : answer.error(), row.error) << command << ", " << row.why;
        for (const auto& [name, bytes] : before) {
          EXPECT_EQ(vq::test::read_file(folder / name), bytes) << command << ", " << row.why << ": " << name;
        }
      }
    }
  }

  vq::test::TemporaryFolder folder;
  Harness h;
  std::vector<std::pair<std::string, std::string>> before;
};

// Agreeing to replace does not lift the ban on open documents. The opened table file has no ban of
// its own here: without the flag it gets the same answer as any existing file.
TEST_F(Destinations, SavingTheTable) {
  const Row rows[] = {
      {"the current document", "b.txt", true, std::string(kDocumentKept)},
      {"another open document", "a.txt", true, std::string(kDocumentKept)},
      {"a link to an open document", "lien.txt", true, std::string(kDocumentKept)},
      {"a hard link to an open document", "dur.txt", true, std::string(kDocumentKept)},
      {"an existing file, not to be replaced", "autre.txt", false, "« autre.txt » existe déjà."},
      {"the table file opened for restoring, not to be replaced", "t.vqtable", false, "« t.vqtable » existe déjà."},
      {"an existing file the user chose to replace", "autre.txt", true, ""},
  };
  check("enregistrer_table", rows, [&](const Row& row) { return save(row.destination, row.replace); });
  // A free name needs no permission to replace.
  EXPECT_EQ(h.call("enregistrer_table", save("nouvelle.vqtable", false)), "null");
}

// Unlike saving a table, a restore refuses its source and its table file even when the flag is
// true, each with its own message.
TEST_F(Destinations, RestoringAFile) {
  const Row rows[] = {
      {"the current document", "b.txt", true, std::string(kDocumentKept)},
      {"another open document", "a.txt", true, std::string(kDocumentKept)},
      {"a link to an open document", "lien.txt", true, std::string(kDocumentKept)},
      {"a hard link to an open document", "dur.txt", true, std::string(kDocumentKept)},
      {"the restore's source", "r.txt", true, "Choisissez un autre nom : le fichier d'origine n'est jamais écrasé."},
      {"the restore's table file", "t.vqtable", true,
       "Choisissez un autre nom : la table de correspondance n'est jamais écrasée."},
      {"an existing file, not to be replaced", "autre.txt", false, "« autre.txt » existe déjà."},
      {"an existing file the user chose to replace", "autre.txt", true, ""},
  };
  check("restaurer_fichier", rows, [&](const Row& row) { return restore(row.destination, row.replace); });
  // One marker is replaced, and the text around it, including the final line break, comes through
  // unchanged.
  const auto report = h.ok("restaurer_fichier", restore("restaure.txt", false));
  EXPECT_EQ(report.at("replaced"), 1);
  EXPECT_EQ(vq::test::read_file(folder / "restaure.txt"), "Bonjour Camille Zorbec.\n");
  // Absent means not to replace.
  EXPECT_EQ(h.error("restaurer_fichier",
                    "{\"source\":" + js(path("r.txt")) + ",\"destination\":" + js(path("restaure.txt")) + "}"),
            "« restaure.txt » existe déjà.");
}

TEST_F(Destinations, AnExistingNameAppearingDuringTheWorkIsStillNotReplaced) {
  // Even a dangling link holds the name: the new file goes nowhere near it.
  fs::create_symlink(folder / "absent.txt", folder / "pendant.txt");
  // fs::exists follows the link and finds nothing, so a test of that kind alone would take the
  // name for free. The link itself must count as an existing file.
  EXPECT_EQ(h.error("restaurer_fichier", restore("pendant.txt", false)), "« pendant.txt » existe déjà.");
  // Writing through the link would have created this target.
  EXPECT_FALSE(fs::exists(folder / "absent.txt"));
}

TEST_F(Destinations, SavingTheBatchReport) {
  using nlohmann::json;
  // Describes one treated file as the batch summary does. The source becomes a full path in the
  // folder, while the name stays short.
  const auto item = [&](std::string source, json output) {
    return json{{"source", path(source)}, {"name", source},  {"output", std::move(output)}, {"status", "ok"},
                {"message", ""},          {"detections", 1}, {"treated", 1},                {"warnings", json::array()}};
  };
  write_text(folder.path(), "sortie.txt", "masqué\n");
  // Added to the snapshot so that the refused rows also check that the batch's output kept its
  // bytes.
  before.emplace_back("sortie.txt", "masqué\n");
  // The summary names r.txt as read and sortie.txt as written. Neither is an open document, so
  // their refusals can come only from this argument.
  const json resume{{"items", {item("r.txt", path("sortie.txt"))}}, {"table", json::array()}};
  const Row rows[] = {
      {"an open document", "a.txt", true, std::string(kDocumentKept)},
      {"a link to an open document", "lien.txt", true, std::string(kDocumentKept)},
      {"a hard link to an open document", "dur.txt", true, std::string(kDocumentKept)},
      {"a file the batch read", "r.txt", true, std::string(kDocumentKept)},
      {"a file the batch wrote", "sortie.txt", true,
       "Choisissez un autre nom : « sortie.txt » a été produit par le traitement."},
      {"another existing file: the save dialog asked", "autre.txt", true, ""},
  };
  // The row's replace value is not passed on. The command gets only the destination and the
  // summary, and autre.txt is replaced all the same.
  check("enregistrer_rapport_lot", rows,
        [&](const Row& row) { return json{{"destination", path(row.destination)}, {"resume", resume}}.dump(); });
}

}  // namespace
}  // namespace vq::commands::test
