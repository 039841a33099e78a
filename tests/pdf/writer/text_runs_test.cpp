// The runs that a rewritten text object keeps, their positions, and the
// order of rewriting.
#include <gtest/gtest.h>

#include <cmath>

#include "writer/redaction_steps.h"

namespace vq::pdf {
namespace {

PageChar glyph(std::string text, float x, float y = 700) {
  return PageChar{.text = std::move(text), .origin = Point{x, y}, .size = 12};
}

// "ab cd ef" drawn by one object, each character 6 pt wide.
std::vector<PageChar> three_words() {
  std::vector<PageChar> chars;
  const std::string text = "ab cd ef";
  // Index i stands at 100 + 6i, so the blank before "ef" is at 130 and the f at 142.
  for (std::size_t i = 0; i < text.size(); ++i) chars.push_back(glyph(text.substr(i, 1), 100 + 6.0f * static_cast<float>(i)));
  return chars;
}

// One flag for each character of the page, by index. The indexes in the set must be below size, as
// nothing checks them here.
CharFlags flags(std::size_t size, std::initializer_list<std::size_t> set) {
  CharFlags out(size, false);
  for (std::size_t i : set) out[i] = true;
  return out;
}

TEST(TextRuns, WhatStaysOfAnObjectSplitWhereCharactersGo) {
  auto chars = three_words();
  // The object's characters are given as indexes into the page's list, and the runs come back as
  // such indexes too, not as text.
  const std::vector<std::size_t> all{0, 1, 2, 3, 4, 5, 6, 7};
  using Runs = std::vector<std::vector<std::size_t>>;
  struct Case {
    CharFlags removed;
    Runs expected;
    const char* why;
  };
  // In the first case 3 and 4 are "cd": what stays is "ab " and " ef", each with its blank. In the
  // third only index 2 stays, a blank on its own, which is not worth an object.
  const Case cases[] = {
      {flags(8, {3, 4}), Runs{{0, 1, 2}, {5, 6, 7}}, "middle word: the blanks stay with their neighbours"},
      {flags(8, {0, 1, 2, 3, 4, 5, 6, 7}), Runs{}, "everything removed"},
      {flags(8, {0, 1, 3, 4, 5, 6, 7}), Runs{}, "only a blank would remain"},
      {flags(8, {}), Runs{{0, 1, 2, 3, 4, 5, 6, 7}}, "nothing removed"},
  };
  for (const Case& c : cases) EXPECT_EQ(text_runs(all, chars, c.removed), c.expected) << c.why;

  // Index 2 is the first blank and 6 the e. Neither may appear in a run, which is why the f at 7
  // ends up alone.
  chars[2].generated = true;
  chars[6].origin.reset();
  EXPECT_EQ(text_runs(all, chars, flags(8, {})), (Runs{{0, 1}, {3, 4, 5}, {7}}))
      << "a generated blank and a character without origin split the runs";
  // Starts from fresh characters, so that the splits set up above do not mix with this one.
  chars = three_words();
  chars[4].text = std::string(1, '\0');
  EXPECT_EQ(text_runs(all, chars, flags(8, {})), (Runs{{0, 1, 2, 3}, {5, 6, 7}}))
      << "a glyph without Unicode value (U+0000) is dropped and splits the run";
}

TEST(RunPositions, AdvancesAlongTheBaselineOfTheFirstCharacter) {
  const auto chars = three_words();
  // The run begins at the blank at 130, and the other two stand at 136 and 142. Positions are
  // distances from the first character, which has no entry of its own: three characters give two
  // values, 6 and 12.
  const std::vector<std::size_t> run{5, 6, 7};
  const auto upright = run_positions(run, chars);
  ASSERT_EQ(upright.size(), 2u);
  EXPECT_FLOAT_EQ(upright[0], 6);
  EXPECT_FLOAT_EQ(upright[1], 12);

  // Text turned counter-clockwise by 90 degrees runs up the page; the engine
  // measures its angle clockwise, 270.
  std::vector<PageChar> turned{glyph("a", 300, 100), glyph("b", 300, 106), glyph("c", 300, 112)};
  // All three share x = 300, so distances measured along x would be 0. The angle is what tells
  // that the advance lies along y.
  for (auto& c : turned) c.angle = 270;
  const auto up = run_positions(std::vector<std::size_t>{0, 1, 2}, turned);
  ASSERT_EQ(up.size(), 2u);
  EXPECT_NEAR(up[0], 6, 1e-4);
  EXPECT_NEAR(up[1], 12, 1e-4);
}

TEST(SortTextRewrites, HighestObjectIndexFirstAndStable) {
  // Going from the highest index down, a rewrite that removes or adds objects does not shift the
  // indexes still to come. The two rewrites of object 3 must keep their order, {1} before {3}.
  std::vector<TextRewrite> rewrites{{{1}, 3}, {{2}, 9}, {{3}, 3}};
  sort_text_rewrites(rewrites);
  ASSERT_EQ(rewrites.size(), 3u);
  EXPECT_EQ(rewrites[0].object_index, 9u);
  EXPECT_EQ(rewrites[1].chars, std::vector<std::size_t>{1});
  EXPECT_EQ(rewrites[2].chars, std::vector<std::size_t>{3});
}

}  // namespace
}  // namespace vq::pdf
