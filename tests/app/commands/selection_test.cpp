// Text and cell selections by hand: trimming and offsets in code points,
// ids from the document's counter, the cell rules and keys, and errors that
// leave the selections and the counter as they were.
#include <gtest/gtest.h>

#include "command_harness.h"
#include "package_fixtures.h"
#include "vq/test/files.h"
#include "vq/text/unicode.h"
#include "vq/test/temporary_folder.h"

namespace vq::commands::test {
namespace {

using nlohmann::json;

// The helpers look at the document opened last, both through the commands and directly in the
// shared state, so a test that opens a second document moves all of them to it.
class Selection : public ::testing::Test {
 protected:
  vq::test::TemporaryFolder folder;
  Harness h;

  std::filesystem::path write_bytes(std::string_view name, const std::vector<std::byte>& bytes) {
    const auto path = folder.path() / name;
    vq::test::write_file(path, bytes);
    return path;
  }
  // The index of the block whose text is `text`.
  static std::uint32_t block_of(const json& analysis, std::string_view text) {
    for (const auto& b : analysis.at("blocks")) {
      if (b.at("text") == text) return b.at("index");
    }
    ADD_FAILURE() << "no block " << text << " in " << analysis.at("blocks").dump();
    return 0;
  }
  // [analysis, ids] of a selection command.
  std::pair<json, json> select(std::string_view command, const json& arguments) {
    const json answer = h.ok(command, arguments.dump());
    if (!answer.is_array() || answer.size() != 2) {
      ADD_FAILURE() << answer.dump();
      return {};
    }
    return {answer[0], answer[1]};
  }
  std::pair<json, json> select_text(std::uint32_t block, std::uint64_t start, std::uint64_t end) {
    return select("selection_texte", {{"bloc", block}, {"debut", start}, {"fin", end}});
  }
  // Relies on selections made by hand coming after the detections found automatically. The result
  // refers into `analysis`, which must stay alive while it is used.
  static const json& last_detection(const json& analysis) { return analysis.at("detections").back(); }
  // The number the next id will carry, so 1 means that nothing has been selected yet. The lock is
  // held only until the end of the expression, and the next command can take it again.
  std::uint64_t counter() { return h.state.documents.lock()->list.back().next_selection; }
  std::size_t hand_count() { return h.state.documents.lock()->list.back().selections.size(); }
};

// Forty code points but 42 bytes, because "à" and "î" take two bytes each in UTF-8. A length
// counted in bytes would show at once.
constexpr std::string_view kFortyChars = "Dossier remis à Maître Kestrel ce samedi";

// `start` and `end` are what is asked for, `char_start` and `char_end` what must be kept after
// trimming. Both ranges leave out their end and are counted within the block.
struct PassageCase {
  std::string block;
  std::uint64_t start, end;
  std::optional<std::string> text;  // nothing: no selection
  std::size_t char_start = 0, char_end = 0;
  const char* why;
};

// In " , Contrat. " the word begins after a blank, a comma and a blank, so at 3, and its seven
// letters end at 10. In "Année 2023" the digits start at code point 6 but at byte 7, which tells
// the two ways of counting apart.
const std::vector<PassageCase> kPassages = {
    {" , Contrat. ", 0, 12, "Contrat", 3, 10, "blanks and punctuation go at both ends"},
    {"(12 €)", 0, 6, "12 €", 1, 5, "the euro sign stays, the brackets go"},
    {",;:!?", 0, 5, std::nullopt, 0, 0, "punctuation only"},
    {std::string(kFortyChars), 0, 10000, std::string(kFortyChars), 0, 40, "an end past the block stops at its end"},
    {"Année 2023", 6, 10, "2023", 6, 10, "offsets count code points, not bytes"},
    {"Année 2023", 5, 5, std::nullopt, 0, 0, "empty range"},
    {"Année 2023", 9, 4, std::nullopt, 0, 0, "reversed range"},
};

// The parameter is the file format; the same passages must give the same result in each.
class PassageSelection : public Selection, public ::testing::WithParamInterface<std::string> {};

TEST_P(PassageSelection, TrimsToKeptCharactersAndCountsCodePoints) {
  ASSERT_EQ(vq::text::char_count(kFortyChars), 40u);
  std::string lines;
  std::string paragraphs;
  for (const auto& c : kPassages) {
    lines += c.block + "\n";
    // Without the preserve attribute, blanks at the ends of a run may be dropped when the document
    // is read, and the offsets of the first passage would shift.
    paragraphs += "<w:p><w:r><w:t xml:space=\"preserve\">" + c.block + "</w:t></w:r></w:p>";
  }
  const auto path = GetParam() == "txt" ? write_text(folder.path(), "passages.txt", lines)
                                        : write_bytes("passages.docx", office::testing::word_package(paragraphs));
  const json opened = h.open(path).at("analysis");
  for (const auto& c : kPassages) {
    SCOPED_TRACE(c.why);
    // "Année 2023" is in the table three times and resolves to its first block each time, which
    // changes nothing as the texts are equal.
    const std::uint32_t block = block_of(opened, c.block);
    const std::uint64_t before = counter();
    const auto [analysis, ids] = select_text(block, c.start, c.end);
    // A passage with nothing to keep is a normal answer with no ids, not an error, and it must not
    // use up a number.
    if (!c.text) {
      EXPECT_EQ(ids, json::array());
      EXPECT_EQ(counter(), before);
      continue;
    }
    ASSERT_EQ(ids.size(), 1u);
    const json& d = last_detection(analysis);
    EXPECT_EQ(d.at("id"), ids[0]);
    EXPECT_EQ(d.at("text"), *c.text);
    EXPECT_EQ(d.at("char_start"), c.char_start);
    EXPECT_EQ(d.at("char_end"), c.char_end);
    EXPECT_EQ(d.at("block"), block);
    EXPECT_EQ(d.at("category"), "manuel");
    EXPECT_EQ(d.at("category_label"), "Sélection manuelle");
    EXPECT_EQ(d.at("reason"), "Sélectionné à la main");
    // The key is built from the trimmed text, so the same word selected with or without its
    // punctuation gets the same key.
    EXPECT_EQ(d.at("key"), "TEXTE:" + vq::text::match_key(*c.text));
    EXPECT_EQ(d.at("enabled"), true);
    EXPECT_EQ(d.at("cell"), nullptr);
    EXPECT_EQ(d.at("general"), nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(TextAndWord, PassageSelection, ::testing::Values("txt", "docx"));

// "Élève : " is eight code points but ten bytes, so the address starts at 8 only if the automatic
// search counts as the selection does. It has 22 characters, hence the end at 30.
TEST_F(Selection, HandSelectionAndFindingInABlockWithAnAccentShareOneUnit) {
  const std::string line = "Élève : jean.dupont@exemple.fr";
  h.open(write_text(folder.path(), "a.txt", line + "\n"));
  // Defining an empty list of terms is used here to get the current analysis back.
  const json analysis = h.ok("definir_termes", R"({"terms":[]})");
  json email;
  for (const auto& d : analysis.at("detections")) {
    if (d.at("category") == "email") email = d;
  }
  // `email` stays null if no such detection was found, and reading its fields below would then
  // throw.
  ASSERT_FALSE(email.is_null()) << analysis.dump();
  EXPECT_EQ(email.at("char_start"), 8u);
  const auto [after, ids] = select_text(0, 8, 30);
  const json& hand = last_detection(after);
  EXPECT_EQ(hand.at("text"), email.at("text"));
  EXPECT_EQ(hand.at("char_start"), email.at("char_start"));
  EXPECT_EQ(hand.at("char_end"), email.at("char_end"));
}

// Ids come from a counter that only goes up. After m1 is removed the next selection is m3: the
// count of remaining selections plays no part.
TEST_F(Selection, EqualSelectionsAreBothKeptAndRemovedIdsAreNeverGivenAgain) {
  h.open(write_text(folder.path(), "a.txt", "Code Kestrel.\n"));
  EXPECT_EQ(select_text(0, 5, 12).second, json::array({"m1"}));
  EXPECT_EQ(select_text(0, 5, 12).second, json::array({"m2"}));
  const json removed = h.ok("retirer_selection", R"({"id":"m1"})");
  EXPECT_EQ(last_detection(removed).at("id"), "m2");
  EXPECT_EQ(select_text(0, 0, 4).second, json::array({"m3"}));
}

// The refusals come in stages: no document, a document of the wrong kind, then a block that does
// not exist. The text file has a single block, number 0, so block 1 is the first one missing.
TEST_F(Selection, ErrorsLeaveTheCounterAsItWas) {
  EXPECT_EQ(h.error("selection_texte", R"({"bloc":0,"debut":0,"fin":1})"), "Aucun document ouvert.");
  EXPECT_EQ(h.error("selection_cellules", R"({"onglet":0,"cellules":["A1"],"categorie":"manuel"})"),
            "Aucun document ouvert.");
  h.open(write_pdf(folder.path(), "a.pdf", {"Code Kestrel"}));
  EXPECT_EQ(h.error("selection_texte", R"({"bloc":0,"debut":0,"fin":1})"),
            "Sélection de texte réservée aux documents Word, Excel, PowerPoint et texte.");
  EXPECT_EQ(h.error("selection_cellules", R"({"onglet":0,"cellules":["A1"],"categorie":"manuel"})"),
            "Choix de cellules réservé aux classeurs Excel et aux fichiers CSV.");
  h.open(write_text(folder.path(), "a.txt", "Code Kestrel."));
  EXPECT_EQ(h.error("selection_texte", R"({"bloc":1,"debut":0,"fin":1})"), "Bloc introuvable");
  EXPECT_EQ(h.error("selection_cellules", R"({"onglet":0,"cellules":["A1"],"categorie":"manuel"})"),
            "Choix de cellules réservé aux classeurs Excel et aux fichiers CSV.");
  // This reads the text file, opened last. Its first selection is then m1, as if the failed
  // commands had never been sent.
  EXPECT_EQ(counter(), 1u);
  EXPECT_EQ(select_text(0, 0, 4).second, json::array({"m1"}));
}

// The open file is a CSV, for which choosing cells is allowed, so a refusal can only come from the
// arguments. The message must name the faulty key between backquotes.
TEST_F(Selection, IllTypedArgumentsChangeNothing) {
  h.open(write_text(folder.path(), "a.csv", "Nom;Ville\nDupont;Lyon\n"));
  const struct {
    const char* command;
    const char* arguments;
    const char* key;
  } cases[] = {
      {"selection_texte", R"({"bloc":-1,"debut":0,"fin":3})", "bloc"},
      {"selection_texte", R"({"bloc":1.5,"debut":0,"fin":3})", "bloc"},
      {"selection_texte", R"({"bloc":0,"debut":0})", "fin"},
      {"selection_cellules", R"({"onglet":0,"cellules":["A1",3],"categorie":"manuel"})", "cellules"},
      {"selection_cellules", R"({"onglet":0,"cellules":["A1"],"categorie":"manuel","regle":5})", "regle"},
      {"selection_cellules", R"({"onglet":0,"cellules":["A1"],"categorie":"Zone"})", "categorie"},
  };
  for (const auto& c : cases) {
    const std::string e = h.error(c.command, c.arguments);
    EXPECT_NE(e.find(std::string("`") + c.key + "`"), std::string::npos) << c.arguments << ": " << e;
  }
  EXPECT_EQ(counter(), 1u);
  EXPECT_EQ(hand_count(), 0u);
  // A missing or null rule is no rule.
  EXPECT_EQ(select("selection_cellules", json::parse(R"({"onglet":0,"cellules":["A2"],"categorie":"personne","regle":null})"))
                .second,
            json::array({"m1"}));
}

// A workbook: B2 to F2 for the rules, B5 a name, C5 a telephone number
// without its leading 0, D5 the same in pairs, G5 a word.
std::vector<std::byte> workbook() {
  const auto s = [](std::string_view cell, int item) {
    return "<c r=\"" + std::string(cell) + "\" t=\"s\"><v>" + std::to_string(item) + "</v></c>";
  };
  return office::testing::workbook_package(
      {.sheets = {s("B2", 0) + s("C2", 1) + s("D2", 2) + s("E2", 3) + s("F2", 4) + s("B5", 5) +
                  "<c r=\"C5\"><v>612345678</v></c>" + s("D5", 6) + s("G5", 7)},
       .shared = {"15/03/1985", "5/3/2021", "75011 Paris", "Camille Zorbec", "37", "  Dupont ", "06 12 34 56 78",
                  "Contrat"}});
}

// A null `general` leaves the kept text unchecked, though it must still be a string.
struct RuleCase {
  const char* cell;
  const char* rule;
  const char* category;
  const char* general;
};

// Every case asks for "societe" and gets another category, which shows that the rule wins over the
// choice. The date 5/3/2021 is read with the day first and gives 03/2021; 75011 keeps its first
// two digits; 37 falls in 30-39.
TEST_F(Selection, EachRuleFixesTheCategoryAndSaysWhatItKept) {
  h.open(write_bytes("a.xlsx", workbook()));
  const RuleCase cases[] = {
      {"B2", "annee", "date", "1985"},          {"C2", "mois", "date", "03/2021"},
      {"D2", "departement", "lieu", "75XXX"},   {"E2", "initiales", "personne", nullptr},
      {"F2", "tranche", "manuel", "30-39"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    const auto [analysis, ids] = select(
        "selection_cellules", {{"onglet", 0}, {"cellules", {c.cell}}, {"categorie", "societe"}, {"regle", c.rule}});
    ASSERT_EQ(ids.size(), 1u);
    const json& d = last_detection(analysis);
    EXPECT_EQ(d.at("category"), c.category);
    // The cell is named by the number of its sheet, counted from 0, then its reference, such as
    // "0!B2".
    EXPECT_EQ(d.at("cell"), std::string("0!") + c.cell);
    ASSERT_TRUE(d.at("general").is_string());
    if (c.general != nullptr) {
      EXPECT_EQ(d.at("general"), c.general);
    }
    EXPECT_EQ(d.at("reason"), std::string("Cellule ") + c.cell + " généralisée : « " +
                                  d.at("general").get<std::string>() + " »");
  }
  // Without a rule the category is the one chosen.
  const auto [analysis, ids] = select("selection_cellules", {{"onglet", 0}, {"cellules", {"B5"}}, {"categorie", "societe"}});
  const json& d = last_detection(analysis);
  EXPECT_EQ(d.at("category"), "societe");
  EXPECT_EQ(d.at("category_label"), "Société ou organisation");
  EXPECT_EQ(d.at("reason"), "Cellule B5 choisie à la main");
  EXPECT_EQ(d.at("text"), "Dupont");
  EXPECT_EQ(d.at("key"), "SOCIETE:dupont");
  EXPECT_EQ(d.at("general"), nullptr);
  EXPECT_EQ(d.at("char_start"), 0u);
  // The offsets cover all nine characters of the cell, two blanks, six letters and one blank,
  // although `text` is trimmed. The block's text shows the same.
  EXPECT_EQ(d.at("char_end"), 9u);  // the cell's text before trimming
  EXPECT_TRUE(d.at("block").is_number_unsigned());
  EXPECT_EQ(analysis.at("blocks").at(d.at("block").get<std::size_t>()).at("text"), "  Dupont ");
}

// A cell holds at most one choice, unlike a passage of text, which may be selected twice.
// Replacing still takes a new number, so three choices of B5 end at m3 with one selection left.
TEST_F(Selection, ACellChosenAgainIsReplacedEvenWhenItsRuleSkipsIt) {
  h.open(write_bytes("a.xlsx", workbook()));
  const json b5 = {{"onglet", 0}, {"cellules", {"B5"}}, {"categorie", "personne"}};
  EXPECT_EQ(select("selection_cellules", b5).second, json::array({"m1"}));
  EXPECT_EQ(select("selection_cellules", b5).second, json::array({"m2"}));
  json other = b5;
  other["categorie"] = "societe";
  const auto [replaced, ids] = select("selection_cellules", other);
  EXPECT_EQ(ids, json::array({"m3"}));
  EXPECT_EQ(hand_count(), 1u);
  EXPECT_EQ(last_detection(replaced).at("category"), "societe");

  // A rule that cannot take a word skips the cell, and its earlier choice
  // goes all the same; unknown and lower-case references are skipped.
  const auto [skipped, none] = select(
      "selection_cellules",
      {{"onglet", 0}, {"cellules", {"B5", "Z99", "b5"}}, {"categorie", "personne"}, {"regle", "tranche"}});
  EXPECT_EQ(none, json::array());
  EXPECT_EQ(hand_count(), 0u);
}

// C5 is the number 612345678, nine digits, and gets its leading 0 back. D5 is text in pairs and
// loses its blanks. Both come to one key, so the two cells count as the same number.
TEST_F(Selection, TelephoneKeysAreTheTenDigits) {
  h.open(write_bytes("a.xlsx", workbook()));
  const auto [analysis, ids] =
      select("selection_cellules", {{"onglet", 0}, {"cellules", {"C5", "D5"}}, {"categorie", "telephone"}});
  ASSERT_EQ(ids.size(), 2u);
  const auto& detections = analysis.at("detections");
  // The two choices are the last detections, behind whatever the analysis found by itself.
  EXPECT_EQ(detections[detections.size() - 2].at("key"), "TELEPHONE:0612345678");
  EXPECT_EQ(detections.back().at("key"), "TELEPHONE:0612345678");
}

// The sheet has to be checked before the earlier choice of B5 is taken out, or a refused command
// would still lose it. The counter stays at 2, the value left by m1.
TEST_F(Selection, AFailingCellChoiceKeepsTheEarlierSelections) {
  h.open(write_bytes("a.xlsx", workbook()));
  select("selection_cellules", {{"onglet", 0}, {"cellules", {"B5"}}, {"categorie", "personne"}});
  EXPECT_EQ(h.error("selection_cellules", R"({"onglet":1,"cellules":["B5"],"categorie":"societe"})"),
            "Onglet introuvable");
  EXPECT_EQ(hand_count(), 1u);
  EXPECT_EQ(counter(), 2u);
  const json analysis = h.ok("definir_termes", R"({"terms":[]})");
  EXPECT_EQ(last_detection(analysis).at("id"), "m1");
  EXPECT_EQ(last_detection(analysis).at("cell"), "0!B5");
}

TEST_F(Selection, CsvCellsAreTrimmedFieldsOfTheirLine) {
  h.open(write_text(folder.path(), "a.csv", "Nom;Objet\nDupont;Bail\nMartin;  Contrat  ;x\nA\n"));
  const auto [analysis, ids] = select(
      "selection_cellules", {{"onglet", 7}, {"cellules", {"B3", "B9", "D3", "B4"}}, {"categorie", "manuel"}});
  ASSERT_EQ(ids, json::array({"m1"}));
  const json& d = last_detection(analysis);
  EXPECT_EQ(d.at("text"), "Contrat");
  EXPECT_EQ(d.at("block"), 2u);
  EXPECT_EQ(d.at("char_start"), 9u);  // "Martin;" and two blanks
  EXPECT_EQ(d.at("char_end"), 16u);
  // A CSV choice carries no cell reference; its block and offsets alone say where it is.
  EXPECT_EQ(d.at("cell"), nullptr);
  EXPECT_EQ(d.at("reason"), "Cellule B3 choisie à la main");
  // The same cell again replaces it, through its place in the line.
  EXPECT_EQ(select("selection_cellules", {{"onglet", 0}, {"cellules", {"b3"}}, {"categorie", "societe"}}).second,
            json::array({"m2"}));
  EXPECT_EQ(hand_count(), 1u);
}

}  // namespace
}  // namespace vq::commands::test
