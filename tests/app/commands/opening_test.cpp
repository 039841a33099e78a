// Opening documents and the sample: ids, the same path written otherwise,
// failures that change nothing, and the engine's answers.
#include <gtest/gtest.h>

#include <set>

#include "command_harness.h"
#include "document_paths.h"
#include "vq/test/temporary_folder.h"

namespace vq::commands::test {
namespace {

// Opens documents and the sample through a Harness and checks the answer along with the state
// behind it: the list of open ids, the last id given and the current document. Paths go through
// nlohmann::json so that quotes and backslashes are escaped. Opening a path already in the list
// answers with the existing document and makes it current, while a failed opening must leave all
// three values alone. Some tests reach into the state under its locks, to plant a selection or
// take the engine away. The path helpers are also tested directly, without a Harness.
std::string args_path(const std::string& path) { return "{\"path\":" + nlohmann::json(path).dump() + "}"; }

class Opening : public ::testing::Test {
 protected:
  vq::test::TemporaryFolder folder;
  // Writes the file anew at each call, with the same text whatever the name, so documents differ
  // only by their path.
  std::filesystem::path text(std::string_view name) { return write_text(folder.path(), name, "Madame Camille Zorbec.\n"); }
};

TEST_F(Opening, IdsAreNeverHandedOutTwice) {
  Harness h;
  EXPECT_EQ(h.open(text("a.txt")).at("id"), 1);
  EXPECT_EQ(h.open(text("b.txt")).at("id"), 2);
  const auto third = h.open(write_pdf(folder.path(), "c.pdf", {"Madame Camille Zorbec"}));
  EXPECT_EQ(third.at("id"), 3);
  EXPECT_EQ(third.at("analysis").at("format"), "pdf");
  // Closes the highest id before the next opening. A number taken from the list's length or its
  // highest id would give 3 again; the answer must be 4.
  EXPECT_EQ(h.call("fermer_document", R"({"id":3})"), "null");
  EXPECT_EQ(h.open(text("d.txt")).at("id"), 4);
  EXPECT_EQ(h.ids(), (std::vector<std::uint32_t>{1, 2, 4}));
  EXPECT_EQ(h.current(), 4u);
}

TEST_F(Opening, FailuresChangeNothing) {
  Harness h;
  h.open(text("a.txt"));
  // The file exists, so the refusal comes from its kind and not from a failed read.
  const auto heic = write_text(folder.path(), "photo.heic", "x");
  struct Case {
    std::string path;
    // Compared as a prefix, so a message may go on after these words.
    std::string error_start;
  } cases[] = {
      {(folder / "absent.txt").string(), ""},
      {heic.string(), "Les photos HEIC ne sont pas encore prises en charge."},
  };
  for (const Case& c : cases) {
    const std::string error = h.error("ouvrir_document", args_path(c.path));
    EXPECT_TRUE(error.starts_with(c.error_start)) << error;
    EXPECT_EQ(h.ids(), std::vector<std::uint32_t>{1}) << c.path;
    // The counter is checked as well as the list: a failed opening uses up no number, which is why
    // b.txt gets 2 below.
    EXPECT_EQ(h.last_id(), 1u) << c.path;
    EXPECT_EQ(h.current(), 1u) << c.path;
  }
  EXPECT_EQ(h.open(text("b.txt")).at("id"), 2);
}

TEST_F(Opening, SamePathWrittenOtherwise) {
  Harness h;
  const auto a = text("a.txt");
  h.open(a);
  h.open(text("b.txt"));
  const std::string folder_text = folder.path().string();
  struct Case {
    std::string path;
    bool already;
    std::string name;
  } cases[] = {
      {folder_text + "//a.txt", true, "a.txt"},
      {folder_text + "/./a.txt", true, "a.txt"},
      {folder_text + "/a.txt/", true, "a.txt"},
      {folder_text + "/A.txt", false, "A.txt"},
  };
  // The last case really opens this file, so it must exist before the loop. On a case-sensitive
  // file system it is a different file from a.txt.
  write_text(folder.path(), "A.txt", "Bonjour.\n");
  for (const Case& c : cases) {
    const auto result = h.ok("ouvrir_document", args_path(c.path));
    EXPECT_EQ(result.at("already"), c.already) << c.path;
    EXPECT_EQ(result.at("name"), c.name) << c.path;
    // The answer repeats the path as it was sent, even when the document was first opened under
    // another spelling.
    EXPECT_EQ(result.at("path"), c.path) << c.path;
    if (c.already) {
      EXPECT_EQ(result.at("id"), 1) << c.path;
    }
    // b.txt was current before the loop, so the first case also shows that reopening switches back
    // to document 1.
    EXPECT_EQ(h.current(), result.at("id").get<std::uint32_t>()) << c.path;
  }
  EXPECT_EQ(h.ids(), (std::vector<std::uint32_t>{1, 2, 3}));
}

TEST_F(Opening, ReopeningAnswersTheKeptAnalysisWithHandSelectionsEvenWithoutEngine) {
  Harness h;
  const auto a = text("a.txt");
  const auto first = h.open(a);
  {
    // The scope gives the documents back before the next command needs them.
    auto documents = h.state.documents.lock();
    records::Detection hand;
    hand.id = "m1";
    hand.text = "Zorbec";
    hand.category = detect::Category::manuel;
    documents->list.front().selections.push_back(hand);
  }
  *h.state.pdfium.lock() = nullptr;
  // The engine slot has just been emptied, so this answer can only come from the analysis already
  // kept.
  const auto again = h.open(a);
  EXPECT_EQ(again.at("already"), true);
  EXPECT_EQ(again.at("id"), 1);
  EXPECT_EQ(again.at("size"), first.at("size"));
  auto detections = again.at("analysis").at("detections");
  // One more than at first: the hand selection, listed after the detections. The assertion also
  // guards the call to back().
  ASSERT_EQ(detections.size(), first.at("analysis").at("detections").size() + 1);
  EXPECT_EQ(detections.back().at("id"), "m1");
  // A document not yet open still needs the engine, which shows that it was really gone during the
  // reopening.
  EXPECT_EQ(h.error("ouvrir_document", args_path(text("b.txt").string())), "PDFium n'a pas pu être chargé.");
}

TEST_F(Opening, EngineAnswers) {
  const auto a = text("a.txt");
  {
    Harness h(Engine::none);
    EXPECT_EQ(h.error("ouvrir_document", args_path(a.string())), "PDFium n'a pas pu être chargé.");
    // The harness has no resources folder set, and this is reported ahead of the missing engine.
    EXPECT_EQ(h.error("ouvrir_exemple"), "Exemple introuvable.");
    EXPECT_EQ(h.last_id(), 0u);
  }
  {
    Harness h(Engine::none);
    record_engine_failure(h.state, "x");
    EXPECT_EQ(h.error("ouvrir_document", args_path(a.string())), "PDFium n'a pas pu être chargé.\n\nDétail : x");
  }
  {
    Harness h;
    // The exception passes while the slot is locked. From then on the slot counts as unusable and
    // gives its own message, different from that of an engine never loaded.
    try {
      auto slot = h.state.pdfium.lock();
      throw std::runtime_error("panne");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(h.error("ouvrir_document", args_path(a.string())), "Moteur indisponible");
    EXPECT_EQ(h.last_id(), 0u);
  }
}

// A path ending in ".." names a folder, which no opening accepts: its name
// is read straight.
TEST(DocumentPaths, NamesAndSamePaths) {
  struct Case {
    const char* path;
    const char* name;
  } names[] = {
      {"/a/b.pdf", "b.pdf"}, {"/a/b.pdf//", "b.pdf"}, {"/a/..", ""}, {"/", ""}, {"", ""},
      {"b.pdf", "b.pdf"},
  };
  for (const Case& c : names) EXPECT_EQ(display_name(c.path), c.name) << c.path;
  // The byte 0xFF is never valid in UTF-8, so U+FFFD takes its place in the name.
  EXPECT_EQ(display_name("/a/x\xff" "y"), "x\uFFFDy");
  EXPECT_TRUE(same_document_path("/a//b/./c/", "/a/b/c"));
  // Doubled separators, "." and a trailing separator are ignored, but ".." is not resolved: only
  // the text is compared, and b could be a link to elsewhere.
  EXPECT_FALSE(same_document_path("/a/b/../c", "/a/c"));
  EXPECT_FALSE(same_document_path("a/b", "/a/b"));
  EXPECT_FALSE(same_document_path("/a/B", "/a/b"));
}

TEST(Sample, OpensAsTheExampleOnceAndSaysWhenMissing) {
  Harness h;
  h.ports.resources = std::filesystem::path(VQ_RESOURCES_DIR);
  const auto first = h.ok("ouvrir_exemple");
  EXPECT_EQ(first.at("example"), true);
  EXPECT_EQ(first.at("already"), false);
  EXPECT_EQ(first.at("name"), "Exemple fictif.pdf");
  // A set, because only the presence of each category counts, not how often it is found.
  // Categories beyond those wanted do not fail the test.
  std::set<std::string> categories;
  for (const auto& [category, text] : findings(first.at("analysis"))) categories.insert(category);
  for (const char* wanted : {"personne", "adresse", "date", "nir", "iban", "email", "telephone", "siret"}) {
    EXPECT_TRUE(categories.contains(wanted)) << wanted;
  }
  // Null terms are accepted, and the sample already open is answered under the same id.
  const auto second = h.ok("ouvrir_exemple", R"({"termes":null})");
  EXPECT_EQ(second.at("already"), true);
  EXPECT_EQ(second.at("example"), true);
  EXPECT_EQ(second.at("id"), first.at("id"));

  vq::test::TemporaryFolder empty;
  Harness without;
  // A resources folder that lacks the sample gives a different message from no folder set at all,
  // as in the last harness.
  without.ports.resources = empty.path();
  EXPECT_EQ(without.error("ouvrir_exemple"), "Le document d'exemple est introuvable dans l'application.");
  Harness unknown;
  EXPECT_EQ(unknown.error("ouvrir_exemple"), "Exemple introuvable.");
}

}  // namespace
}  // namespace vq::commands::test
