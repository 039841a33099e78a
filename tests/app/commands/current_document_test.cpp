// Switching, closing, re-analysis and removal of hand selections on the
// current document.
#include <gtest/gtest.h>

#include "command_harness.h"
#include "vq/test/temporary_folder.h"

namespace vq::commands::test {
namespace {

// Each test opens text files through the harness, drives the commands by name with JSON arguments,
// and then reads either the answer or the shared state to see which document is current.
class CurrentDocument : public ::testing::Test {
 protected:
  // Declared before the harness, so it is destroyed after it and the files outlast whatever the
  // harness still holds.
  vq::test::TemporaryFolder folder;
  Harness h;

  // The documents get the ids 1, 2 and 3 in opening order, and the last one opened, 3, is current
  // afterwards.
  void open_three() {
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) h.open(write_text(folder.path(), name, "Code Kestrel.\n"));
  }
  // Writes straight into the first document of the list and leaves next_selection alone, so a test
  // that cares about the counter sets it itself. The guard must be gone before the next command
  // runs, because commands take the same lock; returning releases it.
  void add_hand_selection(std::string id) {
    auto documents = h.state.documents.lock();
    auto& d = documents->list.front();
    records::Detection hand;
    hand.id = std::move(id);
    hand.category = detect::Category::manuel;
    d.selections.push_back(hand);
  }
  std::vector<std::string> detection_ids(const nlohmann::json& analysis) {
    std::vector<std::string> out;
    for (const auto& d : analysis.at("detections")) out.push_back(d.at("id"));
    return out;
  }
};

// With 2 current, closing it moves to 3, the last opened, and not to its neighbour 1. Closing 3
// then leaves 1. The unknown id 7 is answered with null and changes nothing.
TEST_F(CurrentDocument, ClosingMovesToTheLastOpenedUntilNoneIsLeft) {
  open_three();
  EXPECT_EQ(h.call("activer_document", R"({"id":2})"), "null");
  EXPECT_EQ(h.call("fermer_document", R"({"id":2})"), "null");
  EXPECT_EQ(h.current(), 3u);
  EXPECT_EQ(h.call("fermer_document", R"({"id":3})"), "null");
  EXPECT_EQ(h.current(), 1u);
  EXPECT_EQ(h.call("fermer_document", R"({"id":7})"), "null");
  EXPECT_EQ(h.current(), 1u);
  EXPECT_EQ(h.call("fermer_document", R"({"id":1})"), "null");
  EXPECT_EQ(h.current(), std::nullopt);
  EXPECT_EQ(h.error("definir_termes", R"({"terms":[]})"), "Aucun document ouvert.");
  EXPECT_EQ(h.error("retirer_selection", R"({"id":"m1"})"), "Aucun document ouvert.");
}

TEST_F(CurrentDocument, ClosingAnotherDocumentOrActivatingAClosedOneKeepsTheCurrent) {
  open_three();
  EXPECT_EQ(h.call("fermer_document", R"({"id":1})"), "null");
  EXPECT_EQ(h.current(), 3u);
  EXPECT_EQ(h.error("activer_document", R"({"id":1})"), "Document fermé.");
  EXPECT_EQ(h.current(), 3u);
  EXPECT_EQ(h.ids(), (std::vector<std::uint32_t>{2, 3}));
}

TEST_F(CurrentDocument, TermsAreTrimmedAndBlankOnesDropped) {
  h.open(write_text(folder.path(), "a.txt", "Code Kestrel.\n"));
  // The raw argument carries a JSON tab escape, so the first term ends in a space and a tab, both
  // of which must go for the exact comparison below to match.
  const auto analysis = h.ok("definir_termes", "{\"terms\":[\"  Kestrel \\t\",\"   \",\"\"]}");
  bool found = false;
  for (const auto& [category, text] : findings(analysis)) found |= category == "terme" && text == "Kestrel";
  EXPECT_TRUE(found) << analysis.dump();
}

TEST_F(CurrentDocument, HandSelectionsFollowEveryAnalysisAndRemovalNeverReusesAnId) {
  h.open(write_text(folder.path(), "a.txt", "Madame Camille Zorbec, code Kestrel.\n"));
  add_hand_selection("m1");
  add_hand_selection("m2");
  // Two ids are taken, so the counter is put where it would stand after handing out m1 and m2.
  h.state.documents.lock()->list.front().next_selection = 3;
  const auto analysis = h.ok("definir_termes", R"({"terms":["Kestrel"]})");
  auto ids = detection_ids(analysis);
  ASSERT_GE(ids.size(), 3u);
  // Hand selections are listed after the findings, in the order they were added. The size check
  // above makes the step back by two valid and guarantees a finding in front.
  EXPECT_EQ(std::vector<std::string>(ids.end() - 2, ids.end()), (std::vector<std::string>{"m1", "m2"}));
  EXPECT_NE(ids.front(), "m1");

  // An id that is no hand selection is no error: the answer is the analysis as it stood.
  const auto unchanged = h.ok("retirer_selection", R"({"id":"b0-1"})");
  EXPECT_EQ(unchanged, analysis);
  const auto removed = h.ok("retirer_selection", R"({"id":"m1"})");
  ids = detection_ids(removed);
  EXPECT_EQ(ids.back(), "m2");
  EXPECT_EQ(std::count(ids.begin(), ids.end(), "m1"), 0);
  // Removing m1 does not wind the counter back to a freed number.
  EXPECT_EQ(h.state.documents.lock()->list.front().next_selection, 3u);
}

TEST_F(CurrentDocument, FailedReanalysisKeepsTheOldOne) {
  h.open(write_text(folder.path(), "a.txt", "Code Kestrel.\n"));
  const auto before = h.ok("definir_termes", R"({"terms":["Kestrel"]})");
  *h.state.pdfium.lock() = nullptr;
  // The emptied engine slot makes the analysis fail, and the reason recorded here is what the
  // error quotes after "Détail :".
  record_engine_failure(h.state, "introuvable");
  EXPECT_EQ(h.error("definir_termes", R"({"terms":[]})"), "PDFium n'a pas pu être chargé.\n\nDétail : introuvable");
  // Removing an unknown id answers the analysis still held, without needing the engine, so
  // equality shows that the failed call replaced nothing.
  EXPECT_EQ(h.ok("retirer_selection", R"({"id":"m9"})"), before);
}

}  // namespace
}  // namespace vq::commands::test
