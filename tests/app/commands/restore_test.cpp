// The restore commands: a pasted text, and a file restored into a new file
// never written over its source, up to a PDF exported, its table saved,
// reopened and restored, read back as a person reads it.
#include <gtest/gtest.h>

#include "command_harness.h"
#include "vq/test/files.h"
#include "vq/test/programs.h"
#include "vq/test/temporary_folder.h"

namespace vq::commands::test {
namespace {

namespace fs = std::filesystem;

// The paths go through `js` so that they arrive as quoted JSON strings, whatever characters the
// temporary folder's name holds.
std::string restore_args(const fs::path& source, const fs::path& destination) {
  return "{\"source\":" + js(source.string()) + ",\"destination\":" + js(destination.string()) + "}";
}

// Reads the PDF with a separate program, so the check does not rest on the code under test. The
// output file is removed after reading, so a later call that fails cannot return the text of an
// earlier one.
std::string pdftotext(const fs::path& pdf, const fs::path& folder) {
  const fs::path out = folder / "texte-lu.txt";
  EXPECT_EQ(vq::test::run_program({"pdftotext", "-q", pdf.string(), out.string()}), 0) << pdf;
  std::string text = vq::test::read_file(out);
  fs::remove(out);
  return text;
}

// Puts a table of one entry in use without exporting anything, for the tests that only need a
// pseudonym to turn back.
void use_table(Harness& h) {
  h.ok("utiliser_table_document",
       R"({"document":"d","entries":[{"pseudonym":"[PERSONNE_1]","category":"personne","values":["Camille Zorbec"]}]})");
}

// A text without pseudonyms comes back as it was with a count of 0. A pseudonym missing from the
// table stays in the text and is listed as unknown, without stopping the others from being
// replaced.
TEST(Restore, APastedText) {
  Harness h;
  EXPECT_EQ(h.error("restaurer_texte", R"({"texte":"[PERSONNE_1]"})"), "Ouvrez d'abord une table de correspondance.");
  use_table(h);
  EXPECT_EQ(h.call("restaurer_texte", R"({"texte":"Rien à remettre."})"),
            R"(["Rien à remettre.",{"replaced":0,"unknown":[]}])");
  EXPECT_EQ(h.ok("restaurer_texte", R"({"texte":"[PERSONNE_1] et [PERSONNE_9]"})"),
            nlohmann::json::parse(R"(["Camille Zorbec et [PERSONNE_9]",{"replaced":1,"unknown":["[PERSONNE_9]"]}])"));
}

TEST(Restore, AFileIsNeverRestoredOverItsSource) {
  vq::test::TemporaryFolder folder;
  Harness h;
  const fs::path source = write_pdf(folder.path(), "lettre.pdf", {"Madame [PERSONNE_1]"});
  const std::string bytes = vq::test::read_file(source);
  // The table is asked for first.
  EXPECT_EQ(h.error("restaurer_fichier", restore_args(source, source)), "Ouvrez d'abord une table de correspondance.");
  use_table(h);
  // The folder must exist for "sous/.." to lead back to the source on disk.
  fs::create_directory(folder / "sous");
  fs::create_symlink(source, folder / "lien.pdf");
  fs::create_hard_link(source, folder / "dur.pdf");
  const std::string f = folder.path().string();
  // Five spellings of one file. The first three differ only as text, the symbolic link needs to be
  // followed, and the hard link shares nothing with the source's path, so only the identity of the
  // file on disk can give it away.
  for (const std::string& destination : {f + "//lettre.pdf", f + "/./lettre.pdf", f + "/sous/../lettre.pdf",
                                         f + "/lien.pdf", f + "/dur.pdf"}) {
    EXPECT_EQ(h.error("restaurer_fichier", restore_args(source, destination)),
              "Choisissez un autre nom : le fichier d'origine n'est jamais écrasé.")
        << destination;
    // Compared after each attempt, since a refusal that came after opening the file for writing
    // would already have emptied it.
    EXPECT_EQ(vq::test::read_file(source), bytes) << destination;
  }
}

TEST(Restore, RefusalsWriteNothing) {
  vq::test::TemporaryFolder folder;
  const fs::path image = folder / "photo.png";
  // The PNG signature alone is enough, as the refusal does not need a picture that decodes.
  vq::test::write_file(image, "\x89PNG\r\n\x1a\n");
  const fs::path text = write_text(folder.path(), "note.txt", "Bonjour [PERSONNE_1].\n");
  const struct {
    const char* why;
    Engine engine;
    fs::path source;
    std::string error;
  } cases[] = {
      {"an image", Engine::bound, image,
       "Une image pseudonymisée ne peut pas être restaurée : les pixels d'origine ont été effacés. Gardez l'image "
       "d'origine."},
      {"no engine, whatever the format", Engine::none, text, "PDFium n'a pas pu être chargé."},
  };
  // A new harness for each case, because the engine is chosen when the harness is built.
  for (const auto& c : cases) {
    Harness h(c.engine);
    use_table(h);
    EXPECT_EQ(h.error("restaurer_fichier", restore_args(c.source, folder / "sortie")), c.error) << c.why;
    EXPECT_FALSE(fs::exists(folder / "sortie")) << c.why;
  }
}

// The first harness exports and saves the table, then goes away. The second knows nothing but the
// files on disk, so the restored values can only have come from the saved table.
TEST(Restore, AnExportedPdfShowsItsValuesAgainThroughItsSavedTable) {
  vq::test::TemporaryFolder folder;
  const fs::path source = write_pdf(folder.path(), "lettre.pdf", {"Madame Camille Zorbec", "Courriel : camille.zorbec@exemple.fr"});
  const fs::path exported = folder / "lettre-pseudonymise.pdf";
  const fs::path table = folder / "lettre-pseudonymise-table.vqtable";
  {
    Harness h;
    const auto ids = detection_ids(h.open(source).at("analysis"));
    ASSERT_FALSE(ids.empty());
    h.ok("exporter", "{\"ids\":" + js(ids) + ",\"mode\":\"pseudonymiser\",\"destination\":" +
                         js(exported.string()) + "}");
    ASSERT_EQ(h.call("enregistrer_table", "{\"destination\":" + js(table.string()) +
                                              ",\"motDePasse\":\"mot de passe long\"}"),
              "null");
    ASSERT_EQ(h.call("fermer_document", R"({"id":1})"), "null");
  }
  const std::string shown = pdftotext(exported, folder.path());
  EXPECT_EQ(shown.find("Zorbec"), std::string::npos) << shown;
  // Both spellings are searched for: the capital one would remain from the name line, the
  // lower-case one from the e-mail address.
  EXPECT_EQ(shown.find("zorbec"), std::string::npos) << shown;
  EXPECT_NE(shown.find("[PERSONNE_1]"), std::string::npos) << shown;

  Harness later;
  // The table is found from the path of the exported PDF alone; the two files lie in the same
  // folder and their names share a beginning.
  EXPECT_EQ(later.ok("chercher_table", "{\"document\":" + js(exported.string()) + "}"), table.string());
  later.ok("ouvrir_table", "{\"path\":" + js(table.string()) + ",\"motDePasse\":\"mot de passe long\"}");
  const fs::path restored = folder / "lettre-restauree.pdf";
  const auto report = later.ok("restaurer_fichier", restore_args(exported, restored));
  // Two replacements, one for the name and one for the e-mail address.
  EXPECT_EQ(report.at("replaced"), 2) << report;
  EXPECT_EQ(report.at("unknown"), nlohmann::json::array());
  const std::string read = pdftotext(restored, folder.path());
  EXPECT_NE(read.find("Camille Zorbec"), std::string::npos) << read;
  EXPECT_NE(read.find("camille.zorbec@exemple.fr"), std::string::npos) << read;
}

}  // namespace
}  // namespace vq::commands::test
