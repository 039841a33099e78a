/*
 * Checks how replacements given as character ranges of a whole block are shared out among the runs
 * that make up its text. Each case lists the pieces in reading order, passes them with the ranges
 * to distribute_range_edits, and compares the resulting text of each run, keyed by its event
 * number. Ranges count from 0 over the joined pieces, inserted separators included, and their end
 * is exclusive.
 */
#include "export/run_edits.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace vq::office {
namespace {

TextPiece run(std::uint32_t event, std::string text) { return {TextPiece::Kind::Run, event, std::move(text)}; }
// A separator takes up a position in the block but has no text of its own to rewrite, so its event
// number does not appear among the expected entries. The 0 alone does not mark it: the run in
// "letters" has event 0 too.
TextPiece tab() { return {TextPiece::Kind::Inserted, 0, "\t"}; }

// Puts the edits in a map, so that the comparison goes by event number whatever order they iterate
// in.
std::map<std::uint32_t, std::string> sorted(const RunEdits& edits) { return {edits.begin(), edits.end()}; }

TEST(RunEdits, SpreadsReplacementsOverRuns) {
  // The first run holds positions 0 to 6, the second starts at 7. Range 5 to 11 takes two
  // characters from the first and four from the second; the replacement is written once, in the
  // first.
  const std::vector<TextPiece> jean_dupont = {run(5, "Jean Du"), run(7, "pont est l\u00e0")};
  // The tab is position 3 and "def" starts at 4, so range 3 to 5 covers the tab and the "d", which
  // leaves "Xef".
  const std::vector<TextPiece> tabbed = {run(2, "abc"), tab(), run(4, "def")};
  // For overlapping ranges 0 to 4 and 2 to 6, the second takes effect from 4 only: "A", then "B"
  // for "ef", then "gh".
  const std::vector<TextPiece> letters = {run(0, "abcdefgh")};
  const struct {
    const char* why;
    std::vector<TextPiece> pieces;
    std::vector<RangeReplacement> edits;
    std::map<std::uint32_t, std::string> expected;
  } cases[] = {
      {"a name across two runs goes whole into the first", jean_dupont,
       {{5, 11, "\u2588\u2588\u2588\u2588\u2588\u2588"}},
       {{5, "Jean \u2588\u2588\u2588\u2588\u2588\u2588"}, {7, " est l\u00e0"}}},
      {"a range from the start", jean_dupont, {{0, 11, "[PERSONNE_1]"}}, {{5, "[PERSONNE_1]"}, {7, " est l\u00e0"}}},
      {"a range that starts on a tab goes to the run after it", tabbed, {{3, 5, "X"}}, {{2, "abc"}, {4, "Xef"}}},
      {"a range holding the tab alone goes to the run before it", tabbed, {{3, 4, "X"}}, {{2, "abcX"}, {4, "def"}}},
      {"the second of two overlapping ranges follows the first", letters, {{0, 4, "A"}, {2, 6, "B"}}, {{0, "ABgh"}}},
      {"a range inside an earlier one is dropped", letters, {{0, 6, "A"}, {2, 4, "B"}}, {{0, "Agh"}}},
      {"edits are taken by start, not by list order", letters, {{6, 8, "B"}, {0, 2, "A"}}, {{0, "AcdefB"}}},
      {"an empty range changes nothing", letters, {{2, 2, "X"}}, {{0, "abcdefgh"}}},
      {"an inverted range changes nothing", letters, {{4, 2, "X"}}, {{0, "abcdefgh"}}},
      {"a range past the end changes nothing", letters, {{8, 12, "X"}}, {{0, "abcdefgh"}}},
      {"a range ending past the end replaces up to it", letters, {{5, 40, "X"}}, {{0, "abcdeX"}}},
      {"positions count characters", {run(1, "\u00c9lodie Martin")}, {{0, 6, "P"}}, {{1, "P Martin"}}},
      {"a range of separators at the start goes to the start of the first run",
       {tab(), run(3, "abc")}, {{0, 1, "X"}}, {{3, "Xabc"}}},
      {"every run of the block gets an entry, even one the edits do not reach",
       {run(1, "Jean"), tab(), run(2, "Dupont"), tab(), run(3, "Paris")}, {{5, 11, "D"}},
       {{1, "Jean"}, {2, "D"}, {3, "Paris"}}},
      {"a block of separators only changes nothing", {tab(), tab()}, {{0, 2, "X"}}, {}},
  };
  for (const auto& c : cases) {
    RunEdits edits;
    distribute_range_edits(c.pieces, c.edits, edits);
    EXPECT_EQ(sorted(edits), c.expected) << c.why;
  }
}

TEST(RunEdits, ReplacesEntriesOfItsRunsOnly) {
  // Entry 5 is rebuilt from the run's own text, so the earlier value must be gone; entry 9 belongs
  // to a run that is not passed and must survive.
  RunEdits edits{{5, "an earlier text"}, {9, "another block's run"}};
  distribute_range_edits(std::vector<TextPiece>{run(5, "Jean Dupont")}, std::vector<RangeReplacement>{{0, 4, "X"}},
                         edits);
  EXPECT_EQ(sorted(edits), (std::map<std::uint32_t, std::string>{{5, "X Dupont"}, {9, "another block's run"}}));
}

}  // namespace
}  // namespace vq::office
