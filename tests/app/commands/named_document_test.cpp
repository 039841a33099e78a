// The commands that act on one document take the one the page names with
// "doc" rather than whatever tab was made current since the call was sent;
// without "doc" they act on the current document as before.
#include <gtest/gtest.h>

#include "command_harness.h"
#include "vq/test/files.h"
#include "vq/test/temporary_folder.h"

namespace vq::commands::test {
namespace {

namespace fs = std::filesystem;

enum class Kind { pdf, text, csv };

// Two documents of the kind: the first, named by "doc", and the second,
// opened last and so current.
std::pair<fs::path, fs::path> write_pair(const fs::path& folder, Kind kind) {
  switch (kind) {
    case Kind::pdf:
      return {write_pdf(folder, "a.pdf", {"Madame Camille Zorbec", "Lyon"}),
              write_pdf(folder, "b.pdf", {"Monsieur Paul Quenard est venu hier", "Nantes"})};
    case Kind::text:
      return {write_text(folder, "a.txt", "Madame Camille Zorbec habite a Lyon.\n"),
              write_text(folder, "b.txt", "Bonjour Monsieur Paul Quenard.\nCode Kestrel.\n")};
    case Kind::csv:
      return {write_text(folder, "a.csv", "Nom;Ville\nZorbec;Lyon\n"),
              write_text(folder, "b.csv", "Nom;Ville;Code\nQuenard;Nantes;K1\nMartin;Brest;K2\n")};
  }
  return {};
}

// The arguments with "doc" set, or as they were when `doc` is absent.
std::string with_doc(std::string_view arguments, std::optional<std::uint32_t> doc) {
  auto value = nlohmann::json::parse(arguments);
  if (doc) value["doc"] = *doc;
  return value.dump();
}

struct Row {
  const char* command;
  Kind kind;
  std::string arguments;  // without "doc"
};

std::vector<Row> rows(const fs::path& out) {
  const std::string destination = js(out.string());
  return {
      {"selection_manuelle", Kind::pdf, R"({"page":0,"x":50,"y":40,"w":300,"h":40})"},
      {"mots_page", Kind::pdf, R"({"page":0})"},
      {"definir_termes", Kind::text, R"({"terms":["Lyon"]})"},
      {"selection_texte", Kind::text, R"({"bloc":0,"debut":0,"fin":6})"},
      {"retirer_selection", Kind::text, R"({"id":"m1"})"},
      {"exporter", Kind::text, R"({"ids":[],"mode":"masquer","destination":)" + destination + "}"},
      {"nom_par_defaut", Kind::text, R"({"mode":"pseudonymiser"})"},
      {"selection_cellules", Kind::csv, R"({"onglet":0,"cellules":["A2"],"categorie":"personne"})"},
      {"cellules_onglet", Kind::csv, R"({"onglet":0,"debut":1,"fin":10})"},
  };
}

std::size_t selection_count(Harness& h, std::uint32_t id) {
  auto documents = h.state.documents.lock();
  for (const auto& d : documents->list) {
    if (d.id == id) return d.selections.size();
  }
  return 0;
}

class NamedDocument : public ::testing::Test {
 protected:
  vq::test::TemporaryFolder folder;
};

// The answer for document 1 named while document 2 is current is the answer
// that document 1 gives when it is current; document 2 is left as it was.
TEST_F(NamedDocument, EachCommandActsOnTheDocumentItNames) {
  const fs::path out = folder / "sortie.txt";
  for (const Row& row : rows(out)) {
    const auto [first, second] = write_pair(folder.path(), row.kind);
    Harness named;
    named.open(first);
    const auto second_before = named.open(second).at("analysis");
    const Answer by_doc = named.call(row.command, with_doc(row.arguments, 1));
    ASSERT_TRUE(by_doc) << row.command << ": " << by_doc.error();
    const std::string exported = fs::exists(out) ? vq::test::read_file(out) : "";
    fs::remove(out);
    EXPECT_EQ(named.current(), 2u) << row.command;
    EXPECT_EQ(selection_count(named, 2), 0u) << row.command;
    EXPECT_EQ(named.ok("retirer_selection", R"({"id":"none"})"), second_before) << row.command;

    Harness current;
    current.open(first);
    current.open(second);
    ASSERT_EQ(current.call("activer_document", R"({"id":1})"), "null");
    EXPECT_EQ(current.call(row.command, row.arguments), by_doc) << row.command;
    EXPECT_EQ(selection_count(current, 1), selection_count(named, 1)) << row.command;
    EXPECT_EQ(fs::exists(out) ? vq::test::read_file(out) : "", exported) << row.command;
    fs::remove(out);

    ASSERT_EQ(named.call("fermer_document", R"({"id":1})"), "null");
    EXPECT_EQ(named.error(row.command, with_doc(row.arguments, 1)), "Document fermé.") << row.command;
    // Without "doc", the current document as before.
    EXPECT_TRUE(named.call(row.command, row.arguments)) << row.command;
    fs::remove(out);
  }
}

TEST_F(NamedDocument, ADocThatIsNoU32IsAnArgumentError) {
  Harness h;
  h.open(write_text(folder.path(), "a.txt", "Bonjour.\n"));
  for (const char* doc : {R"("1")", "-1", "1.5", "4294967296"}) {
    EXPECT_EQ(h.error("definir_termes", std::string(R"({"terms":[],"doc":)") + doc + "}"),
              "command `definir_termes`: argument `doc`: expected u32")
        << doc;
  }
  EXPECT_TRUE(h.call("definir_termes", R"({"terms":[],"doc":null})"));
}

// A task sent for tab A can start after the page switched to tab B: while a
// re-analysis holds the documents, zones drawn on A and switches to B queue
// up behind it, in whatever order they then run.
TEST_F(NamedDocument, ZonesDrawnWhileTheTabsSwitchLandOnTheirDocument) {
  Harness h;
  h.open(write_pdf(folder.path(), "a.pdf", {"Madame Camille Zorbec"}));
  h.open(write_pdf(folder.path(), "b.pdf", {"Monsieur Paul Quenard"}));
  auto engine = std::make_optional(h.state.pdfium.lock());
  auto reanalysis = h.send("definir_termes", R"({"terms":[],"doc":2})");
  std::this_thread::sleep_for(50ms);
  std::vector<std::future<Answer>> sent;
  for (int i = 0; i < 20; ++i) {
    sent.push_back(h.send("selection_manuelle", R"({"page":0,"x":300,"y":300,"w":40,"h":40,"doc":1})"));
    sent.push_back(h.send("activer_document", i % 2 == 0 ? R"({"id":2})" : R"({"id":1})"));
  }
  engine.reset();
  ASSERT_TRUE(reanalysis.get());
  for (auto& answer : sent) ASSERT_TRUE(answer.get());
  EXPECT_EQ(selection_count(h, 1), 20u);
  EXPECT_EQ(selection_count(h, 2), 0u);
}

}  // namespace
}  // namespace vq::commands::test
