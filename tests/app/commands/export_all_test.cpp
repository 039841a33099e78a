// Export of several open documents: names chosen in the folder, shared and
// separate tables, blocked documents giving their numbers back, the forced
// repetition's numbering, the checks made before anything is written, and
// the arguments' records.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "command_harness.h"
#include "vq/test/files.h"
#include "vq/test/temporary_folder.h"

namespace vq::commands::test {
namespace {

namespace fs = std::filesystem;

// A document's id and the ids of the detections to treat in it, as passed under "choix".
struct Choice {
  std::uint32_t id;
  std::vector<std::string> ids;
};

// tables and forcer are inserted as raw JSON, so a test can pass an object, a list or null without
// another helper.
std::string all_args(const std::vector<Choice>& choices, const fs::path& folder, std::string_view tables = "null",
                     std::string_view forcer = "null", std::string_view mode = "pseudonymiser") {
  // Starts as a list, so that no choices are written as [] and not as null.
  nlohmann::json list = nlohmann::json::array();
  for (const Choice& c : choices) list.push_back({{"id", c.id}, {"ids", c.ids}});
  return "{\"choix\":" + list.dump() + ",\"mode\":\"" + std::string(mode) + "\",\"dossier\":" +
         js(folder.string()) + ",\"tables\":" + std::string(tables) + ",\"forcer\":" + std::string(forcer) + "}";
}

// Sorted because a folder is listed in no particular order. Everything present is returned, so an
// unexpected left-over shows up too.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().native());
  std::sort(names.begin(), names.end());
  return names;
}

// Which values each pseudonym of a table stands for: a pseudonym given to two
// people holds two surnames.
std::map<std::string, std::set<std::string>> pseudonyms(const std::vector<table::Correspondence>& entries) {
  std::map<std::string, std::set<std::string>> out;
  for (const auto& e : entries) out[e.pseudonym].insert(e.values.begin(), e.values.end());
  return out;
}

// Documents are opened from the main folder and exported to a subfolder, so names_in(out) shows
// only what the exports left. The ids used in the calls follow the opening order: 1 for the first
// document, 2 for the next.
class ExportAll : public ::testing::Test {
 protected:
  vq::test::TemporaryFolder folder;
  // Its initial value is built from folder, so it must stay declared after it.
  fs::path out = folder / "sorties";
  Harness h;

  void SetUp() override { fs::create_directory(out); }

  // Opens a text document; answers its detection ids.
  std::vector<std::string> open(std::string_view name, std::string_view text) {
    return detection_ids(h.open(write_text(folder.path(), name, text)).at("analysis"));
  }
  // Answers a copy and releases the lock on return, so a test can keep the result while it sends
  // further commands.
  std::optional<table::Table> kept_table() { return *h.state.output_table.lock(); }
};

// The first letter gives Camille Zorbec number 1 and Paul Quenard number 2. In the second, Lea
// Morvan is new and takes 3, while CAMILLE ZORBEC is matched despite the capitals and keeps 1.
TEST_F(ExportAll, SameStemsGetANumberAndASharedRunGivesOnePersonOnePseudonym) {
  fs::create_directory(folder / "a");
  fs::create_directory(folder / "b");
  const auto one = open("a/lettre.txt", "Madame Camille Zorbec et Monsieur Paul Quenard.\n");
  const auto two = open("b/lettre.txt", "Madame Lea Morvan.\nMadame CAMILLE ZORBEC.\n");
  const auto items = h.ok("exporter_tous", all_args({{1, one}, {2, two}}, out));
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].at("path"), (out / "lettre-pseudonymise.txt").string());
  // Both sources are called lettre.txt, so the second output would land on the first. It takes the
  // next free number, while the item's name stays that of the source.
  EXPECT_EQ(items[1].at("path"), (out / "lettre-pseudonymise 2.txt").string());
  EXPECT_EQ(items[1].at("name"), "lettre.txt");
  EXPECT_EQ(items[1].at("message"), "2 donnée(s) traitée(s), vérifié.");
  // A shared table is not written beside the outputs. It is kept in the state, where kept_table()
  // finds it.
  EXPECT_EQ(items[1].at("table"), nullptr);
  EXPECT_EQ(vq::test::read_file(out / "lettre-pseudonymise 2.txt"), "Madame [PERSONNE_3].\nMadame [PERSONNE_1].\n");
  const auto table = kept_table();
  ASSERT_TRUE(table);
  EXPECT_EQ(table->document, "Export de 2 document(s)");
  // One pseudonym gathers both spellings met in the run. The four findings therefore make three
  // entries, one for each person.
  EXPECT_EQ(pseudonyms(table->entries)["[PERSONNE_1]"], (std::set<std::string>{"Camille Zorbec", "CAMILLE ZORBEC"}));
  EXPECT_EQ(table->entries.size(), 3u);
}

// Each document starts again at 1, so Paul Quenard is [PERSONNE_1] in his own file although he
// comes second. A document with nothing to treat still gets a table, with 0 entries.
TEST_F(ExportAll, SeparateTablesNumberEachDocumentFromOneAndWriteEveryTable) {
  const auto one = open("un.txt", "Madame Camille Zorbec.\n");
  const auto two = open("deux.txt", "Monsieur Paul Quenard.\n");
  const auto three = open("trois.txt", "Bonjour.\n");
  const std::string tables = R"({"separees":true,"format":"vqtable","mot_de_passe":"secret-de-table"})";
  const auto items = h.ok("exporter_tous", all_args({{1, one}, {2, two}, {3, three}}, out, tables));
  EXPECT_EQ(vq::test::read_file(out / "deux-pseudonymise.txt"), "Monsieur [PERSONNE_1].\n");
  EXPECT_EQ(items[0].at("message"), "1 donnée(s) traitée(s), vérifié. Table : 1 correspondance(s).");
  EXPECT_EQ(items[2].at("message"), "0 donnée(s) traitée(s), vérifié. Table : 0 correspondance(s).");
  for (const auto& item : items) {
    const fs::path table = item.at("table").get<std::string>();
    // The table links pseudonyms to real names, so its file must be readable and writable by its
    // owner alone.
    EXPECT_EQ(fs::status(table).permissions() & fs::perms::mask, fs::perms::owner_read | fs::perms::owner_write);
    const auto view = h.ok("ouvrir_table", "{\"path\":" + js(table.string()) + ",\"motDePasse\":\"secret-de-table\"}");
    // The table carries the name of the output it belongs to, not that of the source document.
    EXPECT_EQ(view.at("document"), fs::path(item.at("path").get<std::string>()).filename().string());
  }
  EXPECT_EQ(items[1].at("table"), (out / "deux-pseudonymise-table.vqtable").string());
  // Each table now has its own file, so none is kept in the state.
  EXPECT_FALSE(kept_table());

  // CSV tables, and a name whose table is taken moves the output on.
  const auto csv = h.ok("exporter_tous", all_args({{2, two}}, out, R"([true,"csv",null])"));
  // The first run already took the plain name, so this output gets number 2, and its table takes
  // the same number.
  EXPECT_EQ(csv[0].at("path"), (out / "deux-pseudonymise 2.txt").string());
  EXPECT_EQ(csv[0].at("table"), (out / "deux-pseudonymise 2-table.csv").string());
  // Number 3 is free for the output but taken for its table. Since the two must share a number,
  // the pair moves on to 4 and the older table keeps its contents.
  write_text(out, "deux-pseudonymise 3-table.csv", "une table d'avant\n");
  const auto moved = h.ok("exporter_tous", all_args({{2, two}}, out, R"([true,"csv",null])"));
  EXPECT_EQ(moved[0].at("path"), (out / "deux-pseudonymise 4.txt").string());
  EXPECT_EQ(vq::test::read_file(out / "deux-pseudonymise 3-table.csv"), "une table d'avant\n");
  EXPECT_FALSE(fs::exists(out / "deux-pseudonymise 3.txt"));
}

// The hand selections of a document are treated with its findings, and only
// in that document.
TEST_F(ExportAll, HandSelectionsAreTreatedInTheirOwnDocument) {
  auto one = open("un.txt", "Madame Camille Zorbec range le dossier Kestrel.\n");
  const auto two = open("deux.txt", "Le dossier Kestrel est clos.\n");
  // Positions count from 0 and the end is excluded: "Kestrel" starts at 39 and its 7 letters end
  // before 46. The selection is made in document 1, although document 2, opened last, is current.
  const auto picked = h.ok("selection_texte", R"({"bloc":0,"debut":39,"fin":46,"doc":1})");
  ASSERT_EQ(picked.at(1).size(), 1u) << picked.dump();
  // The new selection's id is chosen like those of the findings. Without this it would exist in
  // the document but not be treated.
  one.push_back(picked.at(1).at(0));
  const auto items = h.ok("exporter_tous", all_args({{1, one}, {2, two}}, out));
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].at("message"), "2 donnée(s) traitée(s), vérifié.");
  // The selection has a category of its own, so it becomes [TEXTE_1] and does not continue the
  // numbering of persons.
  EXPECT_EQ(vq::test::read_file(out / "un-pseudonymise.txt"), "Madame [PERSONNE_1] range le dossier [TEXTE_1].\n");
  // The same word appears here, but the selection belongs to the other document.
  EXPECT_EQ(vq::test::read_file(out / "deux-pseudonymise.txt"), "Le dossier Kestrel est clos.\n");
}

// A table that cannot be written leaves an output that could never be
// restored: the output goes too and the document fails.
TEST_F(ExportAll, AFailingTableWriteRemovesItsOutput) {
  // Fails only for names ending in "-table.csv" and forwards the rest, so the output is really
  // written before its table is refused.
  class NoTables final : public pipeline::ForwardingEnv {
   public:
    NoTables() : ForwardingEnv(pipeline::default_env()) {}
    std::expected<void, pipeline::CreateFailure> create_new_file(const fs::path& path, std::span<const std::byte> bytes,
                                                                 pipeline::FileAccess access) override {
      if (path.native().ends_with("-table.csv")) return std::unexpected(pipeline::CreateFailure{false, "No space left on device"});
      return ForwardingEnv::create_new_file(path, bytes, access);
    }
  } env;
  // Only a pointer is handed over, so env has to stay alive for as long as exports run.
  h.ports.file_access = &env;
  const auto one = open("un.txt", "Madame Camille Zorbec.\n");
  const auto items = h.ok("exporter_tous", all_args({{1, one}}, out, R"({"separees":true,"format":"csv"})"));
  EXPECT_EQ(items[0].at("ok"), false);
  EXPECT_EQ(items[0].at("path"), nullptr);
  EXPECT_EQ(items[0].at("message"), "Non écrit : table de correspondance non enregistrée : No space left on device");
  // The empty folder proves that the output was taken away again and not merely reported as
  // failed.
  EXPECT_EQ(names_in(out), std::vector<std::string>{});
}

// Camille Zorbec holds number 1 after the first document. In the second, Paul Quenard would take
// 2, but the document is blocked and the number is freed, so Lea Morvan gets it in the third. When
// the second is repeated by force, he receives the next free number, 3.
TEST_F(ExportAll, ABlockedDocumentGivesItsNumbersBackAndItsForcedRepetitionContinues) {
  const auto one = open("un.txt", "Madame Camille Zorbec.\n");
  const auto two = open("deux.txt", "Madame Camille Zorbec.\nMonsieur Paul Quenard.\nMonsieur Paul Quenard.\n");
  const auto three = open("trois.txt", "Madame Lea Morvan.\n");
  // Only the first occurrence of Quenard: the verification finds the second.
  const std::vector<std::string> blocked_ids{two[0], two[1]};
  const auto first = h.ok("exporter_tous", all_args({{1, one}, {2, blocked_ids}, {3, three}}, out));
  EXPECT_EQ(first[1].at("bloque"), true);
  // A blocked document has no path, since nothing was written for it, and its flag sets it apart
  // from other failures.
  EXPECT_EQ(first[1].at("path"), nullptr);
  EXPECT_TRUE(first[1].at("message").get<std::string>().starts_with(
      "Non écrit : la vérification a trouvé des données encore présentes. « paul quenard »"));
  EXPECT_FALSE(fs::exists(out / "deux-pseudonymise.txt"));
  EXPECT_EQ(vq::test::read_file(out / "trois-pseudonymise.txt"), "Madame [PERSONNE_2].\n");

  // A single export in between replaces the kept table with one numbered
  // from 1; the repetition must not take its entries for the run's.
  ASSERT_EQ(h.call("activer_document", R"({"id":3})"), "null");
  // In this export Lea Morvan is [PERSONNE_1], whereas the run gave her 2. Continuing from its
  // table would mix up two people.
  h.ok("exporter", "{\"ids\":" + js(three) + ",\"mode\":\"pseudonymiser\",\"destination\":" +
                       js((folder / "seule.txt").string()) + "}");

  // Sends the same incomplete ids again, so the verification objects once more and only the force
  // argument lets the file through.
  const auto forced = h.ok("exporter_tous", all_args({{2, blocked_ids}}, out, "null", "true"));
  EXPECT_EQ(forced[0].at("force"), true);
  EXPECT_TRUE(forced[0].at("message").get<std::string>().starts_with("Exporté malgré l'alerte de la vérification. "));
  // The second mention of Paul Quenard stays readable: forcing writes the file as it is and treats
  // nothing more.
  EXPECT_EQ(vq::test::read_file(out / "deux-pseudonymise.txt"),
            "Madame [PERSONNE_1].\nMonsieur [PERSONNE_3].\nMonsieur Paul Quenard.\n");
  const auto table = kept_table();
  ASSERT_TRUE(table);
  // The title counts the documents of this call alone, while the entries below cover the whole
  // run, including Lea Morvan, who is not in this document.
  EXPECT_EQ(table->document, "Export de 1 document(s)");
  const auto held = pseudonyms(table->entries);
  EXPECT_EQ(held.at("[PERSONNE_1]"), std::set<std::string>{"Camille Zorbec"});
  EXPECT_EQ(held.at("[PERSONNE_2]"), std::set<std::string>{"Lea Morvan"});
  EXPECT_EQ(held.at("[PERSONNE_3]"), std::set<std::string>{"Paul Quenard"});

  // Forced, a document that passes reads as verified.
  const auto passing = h.ok("exporter_tous", all_args({{1, one}}, out, "null", "true"));
  // The flag tells whether the alert was overridden, not whether forcing was requested.
  EXPECT_EQ(passing[0].at("force"), false);
  EXPECT_EQ(passing[0].at("message"), "1 donnée(s) traitée(s), vérifié.");
}

TEST_F(ExportAll, ChecksBeforeAnythingIsWritten) {
  const auto one = open("un.txt", "Madame Camille Zorbec.\n");
  // A table is put in place first, so that a refused call that cleared or replaced it would be
  // noticed.
  h.state.output_table.lock()->emplace(table::new_table("avant", {}));
  // The case with id 7 lists an open document before the closed one, which requires every id to be
  // checked before the first file is written.
  const struct {
    const char* why;
    std::string args;
    std::string error;
  } cases[] = {
      {"missing folder", all_args({{1, one}}, folder / "absent"), "Le dossier de destination n'existe pas."},
      {"a file is no folder", all_args({{1, one}}, folder / "un.txt"), "Le dossier de destination n'existe pas."},
      {"a closed id, even after an open one", all_args({{1, one}, {7, {}}}, out), "Document fermé."},
      {"\"CSV\" is not csv: sealed, so a password",
       all_args({{1, one}}, out, R"({"separees":true,"format":"CSV"})"),
       "Mot de passe des tables manquant (au moins 8 caractères)."},
      {"7 letters, one accented: 8 bytes", all_args({{1, one}}, out, R"([true,"vqtable","abcdefé"])"),
       "Mot de passe des tables manquant (au moins 8 caractères)."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(h.error("exporter_tous", c.args), c.error) << c.why;
    // A refusal must leave no trace: no file, the earlier table still kept, and no numbering
    // memory begun.
    EXPECT_EQ(names_in(out), std::vector<std::string>{}) << c.why;
    EXPECT_EQ(kept_table()->document, "avant") << c.why;
    EXPECT_FALSE(*h.state.pseudonym_memory.lock()) << c.why;
  }
  // Eight accented letters are enough, since characters are counted. The format is not exactly
  // "csv", so the table is written sealed, as the .vqtable name shows.
  const auto accented = h.ok("exporter_tous", all_args({{1, one}}, out, R"([true,"CSV","éééééééé"])"));
  EXPECT_EQ(accented[0].at("table"), (out / "un-pseudonymise-table.vqtable").string());

  // An id naming no finding is not counted as treated.
  const auto counted = h.ok("exporter_tous", all_args({{1, {one[0], "p9-9", one[0]}}}, out));
  // The list holds one real id twice and one that matches nothing. The count is of findings
  // treated, so it is 1.
  EXPECT_EQ(counted[0].at("message"), "1 donnée(s) traitée(s), vérifié.");

  // Nothing chosen: no table, a memory kept.
  EXPECT_EQ(h.ok("exporter_tous", all_args({}, out)), nlohmann::json::array());
  // The shared run just above had left a table, so an empty choice clears it and does not merely
  // skip the work.
  EXPECT_FALSE(kept_table());
  EXPECT_TRUE(*h.state.pseudonym_memory.lock());
}

// A record may be an object or a list of its values in order. It is refused when a part is
// missing, such as the ids of a choice or the third value of tables, and a text is not accepted as
// a boolean.
TEST_F(ExportAll, TheArgumentRecords) {
  const auto one = open("un.txt", "Madame Camille Zorbec.\n");
  const std::string folder_json = js(out.string());
  const std::string base = "\"mode\":\"masquer\",\"dossier\":" + folder_json;
  const struct {
    std::string args;
    std::string error;
  } refused[] = {
      {"{\"choix\":[{\"id\":1}]," + base + "}", "command `exporter_tous`: argument `choix`: expected a list of TabChoice"},
      {"{\"choix\":[[1,[\"b1-1\"]]]," + base + ",\"tables\":[true,\"csv\"]}",
       "command `exporter_tous`: argument `tables`: expected a TablesChoice"},
      {"{\"choix\":[[1,[\"b1-1\"]]]," + base + ",\"forcer\":\"oui\"}",
       "command `exporter_tous`: argument `forcer`: expected a boolean"},
  };
  for (const auto& c : refused) EXPECT_EQ(h.error("exporter_tous", c.args), c.error) << c.args;
  EXPECT_EQ(names_in(out), std::vector<std::string>{});
  // The complete list form passes: the choice as id and ids, the tables as separate, format and
  // password, with null for no password.
  const auto read = h.ok("exporter_tous", "{\"choix\":[[1,[\"b1-1\"]]]," + base + ",\"tables\":[true,\"csv\",null]}");
  EXPECT_EQ(read[0].at("ok"), true);
  EXPECT_EQ(read[0].at("table"), nullptr);  // masking makes no table
  // Six blocks stand for a name of 14 characters, so the mask does not give away its length.
  EXPECT_EQ(vq::test::read_file(out / "un-masque.txt"), "Madame ██████.\n");
}

TEST_F(ExportAll, AnswersInTheItemKeysOrder) {
  const auto one = open("un.txt", "Madame Camille Zorbec.\n");
  // Compares the raw text, because the parsed JSON type sorts its keys and would hide a change of
  // order.
  const std::string raw = h.call("exporter_tous", all_args({{1, one}}, out)).value();
  EXPECT_EQ(raw, "[{\"id\":1,\"name\":\"un.txt\",\"path\":" + js((out / "un-pseudonymise.txt").string()) +
                     ",\"ok\":true,\"message\":\"1 donnée(s) traitée(s), vérifié.\",\"table\":null,\"bloque\":false,"
                     "\"force\":false}]");
}

}  // namespace
}  // namespace vq::commands::test
