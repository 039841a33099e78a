// A page that keeps a document's analysis asks the selection commands and
// the removal of a hand selection for what they change only: the document's
// hand selections, in an analysis whose other lists are empty. Without the
// request the whole analysis comes back as before.
#include <gtest/gtest.h>

#include "command_harness.h"
#include "vq/test/temporary_folder.h"

namespace vq::commands::test {
namespace {

using nlohmann::json;

// What the whole analysis says of the hand selections, in the form a
// partial answer carries.
json partial_of(const json& whole) {
  json part = whole;
  for (const char* list : {"pages", "warnings", "ocr_pages", "blocks", "sheets"}) part[list] = json::array();
  json hand = json::array();
  for (const auto& d : whole.at("detections")) {
    if (d.at("id").get<std::string>().starts_with("m")) hand.push_back(d);
  }
  part["detections"] = hand;
  return part;
}

TEST(AnswerScope, OnlyTheHandSelectionsComeBackWhenAskedFor) {
  vq::test::TemporaryFolder folder;
  Harness h;
  h.open(write_text(folder.path(), "clients.csv", "Nom;Ville;Note\nZorbec;Lyon;rien\nQuenard;Nantes;Kestrel\n"));
  const std::string only = R"("selections_seules":true)";
  const struct {
    const char* why;
    const char* command;
    std::string arguments;  // without the scope
  } steps[] = {
      {"a cell", "selection_cellules", R"("onglet":0,"cellules":["C3"],"categorie":"terme")"},
      {"a passage", "selection_texte", R"("bloc":1,"debut":12,"fin":16)"},
      {"the same cell again replaces its selection", "selection_cellules",
       R"("onglet":0,"cellules":["C3"],"categorie":"personne")"},
      {"a removal", "retirer_selection", R"("id":"m2")"},
  };
  for (const auto& step : steps) {
    const json part = h.ok(step.command, "{" + step.arguments + "," + only + "}");
    // Asking again for the whole changes nothing and shows what the partial
    // answer stood for.
    const json whole = h.ok("retirer_selection", R"({"id":"aucune"})");
    const json& analysis = part.is_array() ? part.at(0) : part;
    EXPECT_EQ(analysis, partial_of(whole)) << step.why;
    EXPECT_EQ(analysis.dump(), partial_of(whole).dump()) << step.why << ": keys in the record's order";
    EXPECT_FALSE(whole.at("blocks").empty()) << step.why;
  }
  EXPECT_EQ(detection_ids(partial_of(h.ok("retirer_selection", R"({"id":"aucune"})"))),
            (std::vector<std::string>{"m3"}));
  EXPECT_EQ(h.error("selection_texte", R"({"bloc":1,"debut":0,"fin":3,"selections_seules":1})"),
            "command `selection_texte`: argument `selections_seules`: expected a boolean");
}

}  // namespace
}  // namespace vq::commands::test
