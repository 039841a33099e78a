// The correspondence-table commands: saving sealed or as CSV, opening a
// sealed file (each of the reader's refusals reaches the page, and a failed
// opening keeps the table opened before), the table handed over by the page,
// the table beside a document, and a slow derivation that holds up nothing.
#include <gtest/gtest.h>

#include <cstring>

#include "command_harness.h"
#include "vq/table/sealed_table.h"
#include "vq/test/files.h"
#include "vq/test/temporary_folder.h"

namespace vq::commands::test {
namespace {

namespace fs = std::filesystem;

constexpr fs::perms kOwnerOnly = fs::perms::owner_read | fs::perms::owner_write;

// The password goes in as ready JSON text, so a test can pass `null` for none or a quoted string;
// `open_args` below quotes its password itself.
std::string save_args(const fs::path& destination, std::string_view password) {
  return "{\"destination\":" + js(destination.string()) + ",\"motDePasse\":" + std::string(password) + "}";
}
std::string open_args(const fs::path& path, std::string_view password) {
  return "{\"path\":" + js(path.string()) + ",\"motDePasse\":" + js(std::string(password)) + "}";
}

// A header number of a sealed file, little-endian at `offset`.
void put_u32(std::string& file, std::size_t offset, std::uint32_t value) {
  // Byte i takes bits 8i to 8i+7, lowest first: 65537 (0x00010001) is stored as 01 00 01 00. The
  // file must already hold four bytes from `offset`, as they are overwritten in place.
  for (std::size_t i = 0; i < 4; ++i) file[offset + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

// Two tables are in play: `output_table`, filled here before each test and written by
// `enregistrer_table`, and the opened one, which `restaurer_texte` reads. Filling the first opens
// nothing, so a test must call `ouvrir_table` or `utiliser_table_document` before it restores
// text.
class Tables : public ::testing::Test {
 protected:
  vq::test::TemporaryFolder folder;
  Harness h;
  void SetUp() override {
    h.state.output_table.lock()->emplace(
        table::new_table("lettre-pseudonymise.txt", {{"[PERSONNE_1]", "Nom de personne", {"Camille Zorbec"}}}));
  }
  // Saves the kept table under the password that the opening tests repeat. A failed save is
  // recorded by EXPECT but the path still comes back, so later failures in the same test may only
  // be its consequence.
  fs::path sealed(std::string_view name = "t.vqtable") {
    const fs::path path = folder / name;
    EXPECT_EQ(h.call("enregistrer_table", save_args(path, "\"mot de passe long\"")), "null");
    return path;
  }
  // The answer is an array, the text first and then an object with the counts; only the text is
  // kept here.
  std::string restored(std::string_view text) {
    return h.ok("restaurer_texte", "{\"texte\":" + js(std::string(text)) + "}").at(0);
  }
};

TEST_F(Tables, SavedSealedOrAsCsvOwnerOnly) {
  const fs::path table = sealed();
  // The mask keeps the set-id and sticky bits too, so the mode must be exactly 0600.
  EXPECT_EQ(fs::status(table).permissions() & fs::perms::mask, kOwnerOnly);
  // The answer is compared as raw text because parsing into `nlohmann::json` would sort the keys
  // and hide their order. The creation time changes from run to run, so only what stands before
  // and after it is checked.
  const std::string raw = h.call("ouvrir_table", open_args(table, "mot de passe long")).value();
  EXPECT_TRUE(raw.starts_with("{\"document\":\"lettre-pseudonymise.txt\",\"created\":")) << raw;
  EXPECT_TRUE(raw.ends_with(",\"entries\":1}")) << raw;
  EXPECT_EQ(restored("Bonjour [PERSONNE_1]."), "Bonjour Camille Zorbec.");

  // The upper-case name shows that the extension is matched whatever its case; `null` is the only
  // password that goes with it.
  const fs::path csv = folder / "TABLE.CSV";
  EXPECT_EQ(h.call("enregistrer_table", save_args(csv, "null")), "null");
  // The file starts with the UTF-8 byte order mark, leaves the header bare and quotes each field
  // of the row. In the literal, `\xBF` ends only because `p` is no hex digit: a header starting
  // with a letter from a to f would be swallowed by the escape.
  EXPECT_EQ(vq::test::read_file(csv),
            "\xEF\xBB\xBFpseudonyme;categorie;valeurs\n\"[PERSONNE_1]\";\"Nom de personne\";\"Camille Zorbec\"\n");
  EXPECT_EQ(fs::status(csv).permissions() & fs::perms::mask, kOwnerOnly);
  // The kept table stays for another save.
  EXPECT_TRUE(*h.state.output_table.lock());
}

TEST_F(Tables, SavingRefusals) {
  const struct {
    const char* why;
    std::string destination;
    std::string password;
    std::string error;
  } cases[] = {
      // A CSV file is clear text: a password would protect nothing.
      {"password with a CSV name", "Table.Csv", "\"mot de passe long\"",
       "Une table protégée par un mot de passe ne peut pas être enregistrée en .csv : choisissez un nom en "
       ".vqtable."},
      {"no password", "t.vqtable", "null", "Mot de passe manquant."},
      {"short password", "t.vqtable", "\"court\"", "Le mot de passe doit contenir au moins 8 caractères."},
      {"missing folder", "absent/t.vqtable", "\"mot de passe long\"", "Écriture impossible : No such file or directory"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(h.error("enregistrer_table", save_args(folder / c.destination, c.password)), c.error) << c.why;
    // A refused save must leave no file behind, not even a partial one, and must not create the
    // missing folder `absent`.
    EXPECT_TRUE(fs::is_empty(folder.path())) << c.why;
  }
  // With no table kept, that is the error reported even though the password is missing too: the
  // table is looked for before the password.
  h.state.output_table.lock()->reset();
  EXPECT_EQ(h.error("enregistrer_table", save_args(folder / "t.vqtable", "null")),
            "Aucune table de correspondance à enregistrer.");
}

TEST_F(Tables, EveryRefusalOfTheReaderKeepsTheTableOpenedBefore) {
  const fs::path good = sealed();
  h.ok("ouvrir_table", open_args(good, "mot de passe long"));
  const std::string file = vq::test::read_file(good);
  // Each variant starts from a fresh copy of the good file, so a case carries one change only. The
  // calls run while the array of cases is built, so all the files exist before the first opening.
  const auto variant = [&](std::string_view name, auto change) {
    std::string bytes = file;
    change(bytes);
    vq::test::write_file(folder / name, bytes);
    return folder / name;
  };
  // The cases go from the outside in: no file, too short to be a table, a header number out of
  // range, a header altered but plausible, a wrong password. The last two share one message, since
  // a failed decryption cannot tell them apart.
  const struct {
    const char* why;
    fs::path path;
    std::string password;
    std::string error;
  } cases[] = {
      {"missing file", folder / "absent.vqtable", "mot de passe long", "Lecture impossible : No such file or directory"},
      {"63 bytes with the magic", variant("court.vqtable", [](std::string& b) { b.resize(63); }), "mot de passe long",
       "Ce fichier n'est pas une table de correspondance Velmorandique."},
      {"17 lanes", variant("voies.vqtable", [](std::string& b) { put_u32(b, 16, 17); }), "mot de passe long",
       "Table de correspondance illisible (paramètres invalides)."},
      {"memory cost changed within bounds: the header is authenticated",
       variant("memoire.vqtable", [](std::string& b) { put_u32(b, 8, 65537); }), "mot de passe long",
       "Mot de passe incorrect, ou fichier modifié."},
      {"wrong password", good, "autre mot de passe", "Mot de passe incorrect, ou fichier modifié."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(h.error("ouvrir_table", open_args(c.path, c.password)), c.error) << c.why;
    // Restoring after every refusal proves that the new table replaces the old one only once it
    // has been read in full.
    EXPECT_EQ(restored("[PERSONNE_1]"), "Camille Zorbec") << c.why;
  }
}

TEST_F(Tables, TheTableHandedOverAndClosing) {
  // An empty list is a valid table and takes the place of any other: restoring then answers with
  // the text unchanged and zero counts instead of asking for a table to be opened.
  EXPECT_EQ(h.ok("utiliser_table_document", R"({"document":"note.txt","entries":[]})").at("entries"), 0);
  EXPECT_EQ(h.ok("restaurer_texte", R"({"texte":"Bonjour [PERSONNE_1]."})"),
            nlohmann::json::parse(R"(["Bonjour [PERSONNE_1].",{"replaced":0,"unknown":[]}])"));
  // The keys come in another order and with an extra one, `autre`: fields are found by name and
  // unknown ones are ignored.
  const auto view = h.ok("utiliser_table_document",
                         R"({"document":"note.txt","entries":[{"values":["Paul Quenard"],"pseudonym":"[PERSONNE_2]","category":"personne","autre":1}]})");
  EXPECT_EQ(view.at("document"), "note.txt");
  EXPECT_EQ(view.at("entries"), 1);
  EXPECT_EQ(restored("[PERSONNE_2] viendra."), "Paul Quenard viendra.");
  // A single value that is a number refuses the whole list, and the next line checks that the
  // table handed over before is still in use.
  EXPECT_EQ(h.error("utiliser_table_document",
                    R"({"document":"x","entries":[{"pseudonym":"[P_1]","category":"personne","values":[3]}]})"),
            "command `utiliser_table_document`: argument `entries`: expected a list of Correspondence");
  EXPECT_EQ(restored("[PERSONNE_2]"), "Paul Quenard");
  // Closing with nothing open is no error, hence the second call with the same answer.
  EXPECT_EQ(h.call("fermer_table"), "null");
  EXPECT_EQ(h.call("fermer_table"), "null");
  EXPECT_EQ(h.error("restaurer_texte", R"({"texte":"x"})"), "Ouvrez d'abord une table de correspondance.");
}

TEST_F(Tables, TheTableBesideADocument) {
  // The content `x` is no sealed table, and the documents named below are never written: the
  // search goes by file name alone and opens nothing.
  write_text(folder.path(), "rapport-pseudonymise-table.vqtable", "x");
  write_text(folder.path(), "notes-table.vqtable", "x");
  fs::create_directory(folder / "dossier-table.vqtable");
  const std::string f = folder.path().string();
  // The name sought is the document's without its extension, plus `-table.vqtable`:
  // `rapport-pseudonymise.pdf` gives `rapport-pseudonymise-table.vqtable`. The answer is null when
  // no regular file bears it.
  const struct {
    std::string document;
    nlohmann::json answer;
  } cases[] = {
      {f + "/rapport-pseudonymise.pdf", f + "/rapport-pseudonymise-table.vqtable"},
      {f + "/notes", f + "/notes-table.vqtable"},  // no extension to drop
      {f + "/dossier.pdf", nullptr},               // a folder holds the name
      {f + "/absent.pdf", nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(h.ok("chercher_table", "{\"document\":" + js(c.document) + "}"), c.answer) << c.document;
  }
}

// The derivation a file's header asks runs with no lock held: a pasted text
// is restored meanwhile, with the table opened before.
TEST_F(Tables, ARestoreAnswersDuringASlowOpening) {
  // `sealed()` writes `t.vqtable`, its default name, which the next line reads back to make the
  // slow copy.
  h.ok("ouvrir_table", open_args(sealed(), "mot de passe long"));
  std::string slow = vq::test::read_file(folder / "t.vqtable");
  // The cost is counted in KiB: 524288 / 1024 = 512 MiB. It must stay within the reader's bounds,
  // or the file would be refused at once and nothing would be slow.
  put_u32(slow, 8, 524288);  // 512 MiB
  put_u32(slow, 12, 3);
  vq::test::write_file(folder / "lent.vqtable", slow);
  auto opening = h.send("ouvrir_table", open_args(folder / "lent.vqtable", "mot de passe long"));
  // Gives the opening time to reach its derivation, so that the restore really runs beside it.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(restored("[PERSONNE_1]"), "Camille Zorbec");
  // Checked after the restore: a future still pending shows that the two overlapped. On a machine
  // fast enough to finish sooner the test fails with this message instead of passing without
  // having proved anything.
  EXPECT_EQ(opening.wait_for(0s), std::future_status::timeout) << "the derivation ended before the restore";
  // The changed header gives the wrong-password message although the password is right. `get()`
  // also waits for the command to end before the harness and the folder are destroyed.
  EXPECT_EQ(opening.get().error(), "Mot de passe incorrect, ou fichier modifié.");
}

}  // namespace
}  // namespace vq::commands::test
