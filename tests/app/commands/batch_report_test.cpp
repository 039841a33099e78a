// The batch report, byte for byte, from Summaries written by hand; what it
// refuses to read; and a failing write that leaves the earlier report.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <fstream>
#include <sstream>

#include "command_harness.h"
#include "vq/test/files.h"
#include "vq/test/temporary_folder.h"

namespace vq::commands::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The first three bytes are the UTF-8 byte order mark. They need a literal of their own: a hex
// escape takes every hex digit that follows, so "\xBF" joined to "Fichier" would swallow the F.
constexpr std::string_view kHeader =
    "\xEF\xBB\xBF"
    "Fichier;Résultat;Données détectées;Données traitées;Fichier produit;Message\r\n";

// Binary mode keeps CR LF as written, so comparisons are byte for byte. A file that cannot be
// opened reads as an empty string.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The counts are fixed at 2 detected and 1 treated, which is why most expected lines hold ";2;1;".
// The default output is a JSON null, meaning no file was produced.
json item(std::string name, std::string status, std::string message, json output = nullptr) {
  return json{{"source", "/in/" + name}, {"name", name},   {"output", std::move(output)}, {"status", status},
              {"message", message},      {"detections", 2}, {"treated", 1},               {"warnings", json::array()}};
}

// Each test gets its own folder and harness, so no report exists until the test writes one.
class Report : public ::testing::Test {
 protected:
  fs::path destination() const { return folder / "rapport.csv"; }
  std::string args(const json& resume) const {
    return json{{"destination", destination().string()}, {"resume", resume}}.dump();
  }
  // The report of one item, without the mark and the header.
  std::string line_of(const json& one) {
    EXPECT_EQ(h.call("enregistrer_rapport_lot", args(json{{"items", {one}}, {"table", json::array()}})), "null");
    const std::string text = read_text(destination());
    EXPECT_TRUE(text.starts_with(kHeader));
    // The check above does not stop the test, so the minimum keeps substr from throwing when the
    // report is shorter than the header.
    return text.substr(std::min(text.size(), kHeader.size()));
  }

  vq::test::TemporaryFolder folder;
  Harness h{Engine::none};
};

TEST_F(Report, AnEmptySummaryIsTheHeaderAlone) {
  EXPECT_EQ(h.call("enregistrer_rapport_lot", args(json{{"items", json::array()}, {"table", json::array()}})), "null");
  EXPECT_EQ(read_text(destination()), kHeader);
  // Three bytes of mark plus 77 characters, CR LF included, six of them 'é' at two bytes each: 3 +
  // 77 + 6 = 86.
  EXPECT_EQ(kHeader.size(), 86u);
}

TEST_F(Report, Lines) {
  json absent_output = item("c.pdf", "erreur", "PDF illisible");
  // item() always writes the key, with null when there is no output, so it is erased to test a
  // summary that lacks it.
  absent_output.erase("output");
  json relire = item("acte.pdf", "a_relire", "9 donnée(s) traitée(s), vérifié. Lu par OCR : relisez le résultat.",
                     "/dossier/sortie/acte-pseudonymise.pdf");
  // Two different counts, one with two digits, would show columns swapped or a number cut short.
  relire["detections"] = 12;
  relire["treated"] = 9;
  const struct {
    json item;
    std::string line;
    const char* why;
  } cases[] = {
      {relire,
       "\"acte.pdf\";\"Vérifié, à relire (OCR)\";12;9;\"acte-pseudonymise.pdf\";\"9 donnée(s) traitée(s), vérifié. Lu "
       "par OCR : relisez le résultat.\"\r\n",
       "counts unquoted, the output's file name only"},
      {item("a\"b.pdf", "ok", "1 donnée(s) traitée(s), vérifié.", "/s/ab-masque.pdf"),
       "\"a\"\"b.pdf\";\"Vérifié\";2;1;\"ab-masque.pdf\";\"1 donnée(s) traitée(s), vérifié.\"\r\n",
       "a quote doubled: 7 characters make a field of 10"},
      {item("b.pdf", "erreur", "Écriture impossible : a;b\nc"),
       "\"b.pdf\";\"Erreur\";2;1;\"\";\"Écriture impossible : a;b\nc\"\r\n",
       "a ';' and a line feed stay inside the quotes; no output: two quotes"},
      {absent_output, "\"c.pdf\";\"Erreur\";2;1;\"\";\"PDF illisible\"\r\n", "\"output\" absent reads as none"},
      {item("d.pdf", "annule", "Lot interrompu."), "\"d.pdf\";\"Annulé\";2;1;\"\";\"Lot interrompu.\"\r\n", "annulled"},
      {item("e.pdf", "ok", "x", "/s/.."), "\"e.pdf\";\"Vérifié\";2;1;\"\";\"x\"\r\n", "an output ending .. has no name"},
      {item("f.pdf", "refuse",
            "Non écrit : la vérification a trouvé des données encore présentes. « Jean Zorbec » est encore lisible "
            "dans le texte de la page 1."),
       "\"f.pdf\";\"Refusé\";2;1;\"\";\"Non écrit : la vérification a trouvé des données encore présentes.\"\r\n",
       "a refused file's line quotes none of the values still found"},
      {item("=cmd.pdf", "ok", "-1", "/s/@x.pdf"), "\"'=cmd.pdf\";\"Vérifié\";2;1;\"'@x.pdf\";\"'-1\"\r\n",
       "what a spreadsheet would take for a formula is led by an apostrophe"},
      {item("+a.pdf", "ok", "\tb", "/s/\rc.pdf"), "\"'+a.pdf\";\"Vérifié\";2;1;\"'\rc.pdf\";\"'\tb\"\r\n",
       "+, tab and CR too"},
  };
  // Every case writes to the same destination, so each report must also replace the one before it.
  for (const auto& c : cases) EXPECT_EQ(line_of(c.item), c.line) << c.why;
}

TEST_F(Report, TheSameSummaryTwiceGivesTheSameBytes) {
  const json resume{{"items", {item("a.pdf", "ok", "x", "/s/a-masque.pdf"), item("b.pdf", "erreur", "y")}},
                    {"table", {{{"pseudonym", "[EMAIL_1]"}, {"category", "email"}, {"values", {"a@b.fr"}}}}}};
  // The expected report is 159 bytes long; writing over this file without cutting it would leave
  // 341 'z' at the end.
  vq::test::write_file(destination(), std::string(500, 'z'));
  ASSERT_EQ(h.call("enregistrer_rapport_lot", args(resume)), "null");
  const std::string first = read_text(destination());
  ASSERT_EQ(h.call("enregistrer_rapport_lot", args(resume)), "null");
  EXPECT_EQ(read_text(destination()), first);
  // The exact match also shows that the table's pseudonym and the value it stands for do not reach
  // the report.
  EXPECT_EQ(first, std::string(kHeader) + "\"a.pdf\";\"Vérifié\";2;1;\"a-masque.pdf\";\"x\"\r\n" +
                       "\"b.pdf\";\"Erreur\";2;1;\"\";\"y\"\r\n")
      << "the earlier, longer file is replaced whole";
}

// Whatever is wrong inside the summary, the error names the whole argument and not the field at
// fault.
TEST_F(Report, ASummaryNotOfItsFormIsAnArgumentError) {
  const std::string expected = "command `enregistrer_rapport_lot`: argument `resume`: expected a batch summary";
  // A valid item, so the array built from it below is refused only for not being an object.
  const std::string good = item("a.pdf", "ok", "x").dump();
  const struct {
    std::string resume;
    const char* why;
  } cases[] = {
      {R"({"items":[]})", "no table"},
      {R"({"table":[]})", "no items"},
      {R"({"items":[],"table":[],"items":[]})", "a key twice"},
      {R"({"items":[{"source":"a","source":"b","name":"a","status":"ok","message":"","detections":0,"treated":0,"warnings":[]}],"table":[]})",
       "a key twice in an item"},
      {R"({"items":[{"source":"a","name":"a","status":"ok","message":"","detections":0,"treated":0}],"table":[]})",
       "no warnings"},
      {R"({"items":[{"source":"a","name":"a","status":"OK","message":"","detections":0,"treated":0,"warnings":[]}],"table":[]})",
       "a status word in upper case"},
      {R"({"items":[{"source":"a","name":"a","status":"ok","message":"","detections":-1,"treated":0,"warnings":[]}],"table":[]})",
       "a negative count"},
      {R"({"items":[{"source":"a","name":"a","status":"ok","message":"","detections":1.0,"treated":0,"warnings":[]}],"table":[]})",
       "a count with a fraction"},
      {R"({"items":[{"source":"a","name":"a","status":"ok","message":"","detections":1e0,"treated":0,"warnings":[]}],"table":[]})",
       "a count with an exponent"},
      {R"({"items":[{"source":"a","name":"a","output":3,"status":"ok","message":"","detections":1,"treated":0,"warnings":[]}],"table":[]})",
       "an output that is a number"},
      {R"({"items":[],"table":[{"pseudonym":"[EMAIL_1]","category":"email"}]})", "an entry without values"},
      {"[" + good + "]", "not an object"},
  };
  for (const auto& c : cases) {
    // The summary is pasted in as raw text. Passing it through a json object would drop the
    // repeated keys and lose how 1e0 was written, which are the very things under test.
    const std::string text = R"({"destination":)" + json(destination().string()).dump() + R"(,"resume":)" + c.resume + "}";
    EXPECT_EQ(h.error("enregistrer_rapport_lot", text), expected) << c.why;
    // Since the folder starts out empty, a file here could only come from the refused call.
    EXPECT_FALSE(fs::exists(destination())) << c.why << ": nothing is written";
  }
  EXPECT_EQ(h.error("enregistrer_rapport_lot", R"({"destination":"/tmp/x.csv"})"),
            "command `enregistrer_rapport_lot`: missing argument `resume`");
}

TEST_F(Report, AFailingWriteLeavesTheEarlierReport) {
  json small{{"items", {item("a.pdf", "ok", "x", "/s/a-masque.pdf")}}, {"table", json::array()}};
  ASSERT_EQ(h.call("enregistrer_rapport_lot", args(small)), "null");
  const std::string earlier = read_text(destination());
  json large = small;
  // Each added line takes at least 41 bytes, so 200 of them come to 8200 or more, about twice the
  // limit set below, while the small report fits well within it.
  for (int i = 0; i < 200; ++i) large["items"].push_back(item("document " + std::to_string(i) + ".pdf", "ok", "x"));

  // No file of this process may pass 4 KiB: the large report fails part-way.
  std::signal(SIGXFSZ, SIG_IGN);
  // With SIGXFSZ ignored, a write past the limit fails with EFBIG; under the default action the
  // signal would end the test process. The old limit is kept so that it can be put back.
  rlimit before{};
  getrlimit(RLIMIT_FSIZE, &before);
  rlimit limited = before;
  // Only the soft limit is lowered. The hard limit stays, so an unprivileged process may raise the
  // soft one again.
  limited.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const std::string error = h.error("enregistrer_rapport_lot", args(large));
  // Restored before any check, because the limit holds for the whole process and would also hit
  // later tests. A fatal check placed between the two calls would skip this line.
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, SIG_DFL);

  EXPECT_EQ(error, "Écriture impossible : File too large");
  // The failed write must leave the report already at the destination untouched, not emptied or
  // half replaced.
  EXPECT_EQ(read_text(destination()), earlier);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1)
      << "no temporary file is left";
  // The missing parent folder is reported as an error and not created.
  EXPECT_EQ(h.error("enregistrer_rapport_lot",
                    json{{"destination", (folder / "absent" / "r.csv").string()}, {"resume", small}}.dump()),
            "Écriture impossible : No such file or directory");
}

}  // namespace
}  // namespace vq::commands::test
