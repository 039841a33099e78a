// The finding of one cell of a sensitive column, and the spreading of column
// values to their other occurrences, on blocks and detections made by hand.
#include "analysis/column_findings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vq::office {
namespace {

using detect::Category;
using records::Block;
using records::Detection;

// Starts with "Colonne" as real column reasons do; the spreading depends on that, as the last case
// of WhatDoesNotSpread shows.
const std::string kNomClients = "Colonne « Nom » de l'onglet « Clients »";

// Makes one block per text, with its position as its index. The last `sheet_names` texts are
// labelled as sheet names, the others as cells.
std::vector<Block> make_blocks(const std::vector<std::string>& texts, std::size_t sheet_names = 0) {
  std::vector<Block> blocks;
  for (const std::string& text : texts) {
    // With 4 texts and 1 sheet name, only position 3 passes: 3 + 1 >= 4. Adding on the left, and
    // not subtracting on the right, keeps the unsigned sizes from wrapping round.
    const bool name = blocks.size() + sheet_names >= texts.size();
    blocks.push_back({static_cast<std::uint32_t>(blocks.size()), name ? "Noms des onglets" : "Cellules", text});
  }
  return blocks;
}

// A column finding for the whole of block `b`, numbered `n` after "-c". The block must not be
// blank: cell_finding then returns nothing, and the result is dereferenced unchecked.
Detection column(const std::vector<Block>& blocks, std::uint32_t b, Category category, std::uint32_t n,
                 const std::string& reason = kNomClients) {
  return *cell_finding(blocks[b], category, reason, n);
}

// "id text [start,end) key reason", one line per detection.
std::string describe(const std::vector<Detection>& detections) {
  std::string out;
  for (const Detection& d : detections) {
    out += d.id + " " + d.text + " [" + std::to_string(d.char_start.value) + "," + std::to_string(d.char_end.value) + ") " +
           d.key + (d.enabled ? "" : " (unticked)") + " | " + d.reason.str() + "\n";
  }
  return out;
}

// Three blanks before Garnier and two after: the range is [3,10), in characters of the untrimmed
// block text, while the text and key hold only the name. Block index 4 gives "b5", and the 3
// passed in gives "-c3".
TEST(CellFinding, CoversTheTrimmedTextOfTheBlock) {
  const Block block{4, "Cellules", "   Garnier  "};
  const auto d = cell_finding(block, Category::personne, kNomClients, 3);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->id, "b5-c3");
  EXPECT_EQ(d->text, "Garnier");
  EXPECT_EQ(d->char_start.value, 3u);
  EXPECT_EQ(d->char_end.value, 10u);
  EXPECT_EQ(d->key, "PERSONNE:garnier");
  EXPECT_EQ(d->category_label(), "Nom de personne");
  EXPECT_EQ(d->reason, kNomClients);
  EXPECT_EQ(d->block, 4u);
  EXPECT_TRUE(d->enabled);
  // The finding is tied to its block only; none of the other ways to place a detection is set.
  EXPECT_FALSE(d->cell || d->general || d->area);

  // The no-break space is trimmed like a blank. After it come 5 + 1 + 8 characters, so the range
  // is [1,15); counted in UTF-8 bytes the end would be 18.
  const auto accented = cell_finding({0, "", "\u00a0\u00c9mile B\u00e9ranger"}, Category::personne, "r", 1);
  ASSERT_TRUE(accented);
  EXPECT_EQ(accented->char_start.value, 1u) << "a no-break space is one character, two bytes";
  EXPECT_EQ(accented->char_end.value, 15u);

  EXPECT_FALSE(cell_finding({0, "", " \t\u00a0"}, Category::personne, "r", 1)) << "blank cell";
  EXPECT_FALSE(cell_finding({0, "", ""}, Category::personne, "r", 1)) << "empty cell";
}

// Only digits go into a telephone key, so spacing, dots and the plus sign do not matter. The zero
// is put back before the 9 digits of 612345678, but the 11 digits starting with 33 and the short
// 612 stay as they are.
TEST(CellFinding, TelephoneKeysAreTheDigits) {
  const struct {
    const char* text;
    const char* key;
  } cases[] = {
      {"6 12 34 56 78", "TELEPHONE:0612345678"},  // the leading zero a number cell drops
      {"+33 6 12 34 56 78", "TELEPHONE:33612345678"},
      {"06.12.34.56.78", "TELEPHONE:0612345678"},
      {"612", "TELEPHONE:612"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cell_finding({0, "", c.text}, Category::telephone, "r", 1)->key, c.key) << c.text;
  }
  // For a person, the key drops hyphens and blanks and folds accents and capitals, so different
  // spellings of one name meet in one key.
  EXPECT_EQ(cell_finding({0, "", "Jean-Pierre Éluard"}, Category::personne, "r", 1)->key,
            "PERSONNE:jeanpierreeluard");
}

// The hyphen, the full stop and the comma end a word, while "14h" stays whole because letters and
// digits run together. The single letter "m" is kept: the minimum length belongs to the spreading
// and not to this split.
TEST(ValueWords, FoldedRunsOfLettersAndDigits) {
  EXPECT_EQ(value_words("RDV M. Garnier-Éluard, 14h"),
            (std::vector<std::string>{"rdv", "m", "garnier", "eluard", "14h"}));
  EXPECT_TRUE(value_words(" -- ").empty());
}

// New findings are appended after the sources and numbered over all blocks: v1 in the second, v2
// in the third. They keep the source's key. "Émile dit " is 10 characters, the accented letter
// counting as one, hence [10,17). The source cell itself gets no second finding.
TEST(AnalyseColumn, SpreadsAColumnValueToTheCellsThatShowIt) {
  const auto blocks = make_blocks({"Garnier", "RDV Garnier 14h", "Émile dit Garnier", "Clients"}, 1);
  std::vector<Detection> detections{column(blocks, 0, Category::personne, 1)};
  analyse_column(blocks, detections);
  EXPECT_EQ(describe(detections),
            "b1-c1 Garnier [0,7) PERSONNE:garnier | " + kNomClients +
                "\n"
                "b2-v1 Garnier [4,11) PERSONNE:garnier | Même valeur que la cellule Garnier (" + kNomClients +
                ")\n"
                "b3-v2 Garnier [10,17) PERSONNE:garnier | Même valeur que la cellule Garnier (" + kNomClients +
                ")\n");
}

// Each case makes blocks from its texts, gives them some detections and compares only what the
// spreading appends. Most pair a text where the value appears with the rule that stops it from
// being taken there.
TEST(AnalyseColumn, WhatDoesNotSpread) {
  struct Case {
    std::vector<std::string> texts;
    // A function and not a list, because the detections are built from blocks that exist only once
    // the case runs. The lambdas capture nothing, which lets them convert to this pointer type.
    std::vector<Detection> (*sources)(const std::vector<Block>&);
    std::string expected_added;  // what describe() gives of the detections after the sources
    const char* why;
  };
  const Case cases[] = {
      {{"Garnier", "la garnier du coin", "Le GARNIER"},
       [](const std::vector<Block>& b) { return std::vector{column(b, 0, Category::personne, 1)}; },
       "b3-v1 GARNIER [3,10) PERSONNE:garnier | Même valeur que la cellule Garnier (" + kNomClients + ")\n",
       "a single-word name is not taken in lower case"},
      {{"Jean Garnier", "jean garnier passe"},
       [](const std::vector<Block>& b) { return std::vector{column(b, 0, Category::personne, 1)}; },
       "b2-v1 jean garnier [0,12) PERSONNE:jeangarnier | Même valeur que la cellule Jean Garnier (" + kNomClients +
           ")\n",
       "a two-word name has no such condition"},
      {{"Li", "Li Wei"},
       [](const std::vector<Block>& b) { return std::vector{column(b, 0, Category::personne, 1)}; }, "",
       "fewer than three letters or digits"},
      {{"12/03/1985", "né le 12/03/1985"},
       [](const std::vector<Block>& b) {
         // The date does occur in the second text, so only its category keeps it from spreading.
         return std::vector{column(b, 0, Category::date, 1, "Colonne « Date de naissance » de l'onglet « Clients »")};
       },
       "", "dates never spread"},
      {{"GARNIER", "Garnier", "Chez Garnier"},
       [](const std::vector<Block>& b) {
         // Both values fold to "garnier". If each were spread, "Chez Garnier" would be claimed
         // twice; the first one wins and its text, GARNIER, is the one quoted in the reason.
         return std::vector{column(b, 0, Category::personne, 1), column(b, 1, Category::personne, 2)};
       },
       "b3-v1 Garnier [5,12) PERSONNE:garnier | Même valeur que la cellule GARNIER (" + kNomClients + ")\n",
       "of two values with the same folded text only the first spreads (the second's cell is taken already)"},
      {{"Garnier", "Garnier"},
       [](const std::vector<Block>& b) {
         std::vector v{column(b, 0, Category::personne, 1)};
         // Turned into what the engine would have left: a plain id, a reason of its own and no
         // tick. An unticked detection still holds its place, so the spreading does not bring back
         // what was switched off.
         Detection found = column(b, 1, Category::personne, 1, "Nom précédé d'une civilité");
         found.id = "b2-1";
         found.enabled = false;
         v.push_back(found);
         return v;
       },
       "", "an occurrence meeting a detection, even an unticked one, is left alone"},
      {{"Jean Garnier", "Garnier", "Voir Jean Garnier"},
       [](const std::vector<Block>& b) {
         // The longer value comes first and takes [5,17) in "Voir Jean Garnier". The second value,
         // Garnier, then meets it at [10,17) and is dropped, so findings made during the run count
         // as taken too.
         return std::vector{column(b, 0, Category::personne, 1), column(b, 1, Category::personne, 2)};
       },
       "b3-v1 Jean Garnier [5,17) PERSONNE:jeangarnier | Même valeur que la cellule Jean Garnier (" +
           kNomClients + ")\n",
       "nor one meeting a same-value finding made just before"},
      {{"Garnier", "Garnier"},
       [](const std::vector<Block>& b) { return std::vector{column(b, 0, Category::personne, 1)}; }, "",
       "sheet-name blocks are never searched"},
      {{"Garnier", "Nom : Garnier"},
       [](const std::vector<Block>& b) {
         // Differs from a column finding only in its reason, the id still being "b1-c1". The
         // reason is thus what marks a value as one to spread.
         Detection other = column(b, 0, Category::personne, 1, "Nom précédé d'une civilité");
         return std::vector{other};
       },
       "", "only column findings spread"},
  };
  for (const Case& c : cases) {
    // The case about sheet names is picked by the first words of its `why`, and its last text then
    // becomes a sheet name. Rewording that text would turn the block back into a cell and change
    // the result.
    const std::size_t sheet_names = std::string(c.why).starts_with("sheet-name") ? 1 : 0;
    const auto blocks = make_blocks(c.texts, sheet_names);
    std::vector<Detection> detections = c.sources(blocks);
    // analyse_column works on the vector in place, so a copy is needed to show that the detections
    // already there are untouched and still come first.
    const std::vector<Detection> before = detections;
    analyse_column(blocks, detections);
    // Fatal, because the ranges below would run past the end if detections had been removed.
    ASSERT_GE(detections.size(), before.size()) << c.why;
    EXPECT_EQ(std::vector<Detection>(detections.begin(), detections.begin() + static_cast<long>(before.size())),
              before)
        << c.why << ": nothing already there changes";
    const std::vector<Detection> shown(detections.begin() + static_cast<long>(before.size()), detections.end());
    EXPECT_EQ(describe(shown), c.expected_added) << c.why;
  }
}

// More values than are searched at once, so that some are searched on
// other threads and in later rounds: the ids still count the values in their
// order, and a value's occurrence inside one spread just before from an
// earlier round is still left alone.
TEST(AnalyseColumn, ManyValuesSpreadInTheirOrder) {
  // Blocks come in three groups of 5000: full names, then surnames, then sentences showing both,
  // with one sheet name at the end. As the full names are the earlier values, they are spread
  // first.
  constexpr std::size_t kValues = 5000;
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < kValues; ++i) texts.push_back("Jean Dupont" + std::to_string(i));
  for (std::size_t i = 0; i < kValues; ++i) texts.push_back("Dupont" + std::to_string(i));
  for (std::size_t i = 0; i < kValues; ++i) {
    texts.push_back("Voir Jean Dupont" + std::to_string(i) + " et Dupont" + std::to_string(i) + ".");
  }
  texts.push_back("Clients");
  const auto blocks = make_blocks(texts, 1);
  std::vector<Detection> detections;
  // Only the first two groups get column findings; the sentences are where the values must be
  // found.
  for (std::uint32_t b = 0; b < 2 * kValues; ++b) {
    detections.push_back(column(blocks, b, Category::personne, b + 1));
  }
  analyse_column(blocks, detections);

  // 10000 sources plus two findings in each of the 5000 sentences. The exact total also shows that
  // values match whole words: "Dupont1" must not be found in "Dupont12", nor "Dupont7" a second
  // time inside "Jean Dupont7".
  ASSERT_EQ(detections.size(), 4 * kValues);
  for (std::size_t i = 0; i < kValues; ++i) {
    const std::string n = std::to_string(i);
    // The order is that of the values and not of the blocks: after the 10000 sources come the 5000
    // full names, then the 5000 surnames. The two findings of one sentence therefore lie 5000
    // apart.
    const Detection& full = detections[2 * kValues + i];
    const Detection& surname = detections[3 * kValues + i];
    const std::string block = std::to_string(2 * kValues + i + 1);
    EXPECT_EQ(full.id + " " + full.text + " " + std::to_string(full.char_start.value),
              "b" + block + "-v" + std::to_string(i + 1) + " Jean Dupont" + n + " 5");
    // The offset adds "Voir " (5), "Jean Dupont" (11), the digits of the number and " et " (4).
    // For i = 7 that is 5 + 11 + 1 + 4 = 21. Surname ids go on after those of the full names, from
    // v5001.
    EXPECT_EQ(surname.id + " " + surname.text + " " + std::to_string(surname.char_start.value),
              "b" + block + "-v" + std::to_string(kValues + i + 1) + " Dupont" + n + " " +
                  std::to_string(5 + 11 + n.size() + 4));
    // Stops at the first wrong value, as one slip in the numbering would otherwise report
    // thousands of failures.
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace
}  // namespace vq::office
