// Words the layout breaks, read whole: which characters break a word on
// characters made by hand, and the same rule on a text without positions.
#include "text_layer/layout_breaks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vq/pdf/page_texts.h"

namespace vq::pdf {
namespace {

// One character per code point, each 6 points wide from x on the baseline
// y and 10 high; '_' stands for a space the engine inferred, '|' for a line
// break it inferred (CR LF), '~' for a soft hyphen and '^' for the engine's
// own line-end hyphen (U+0002). A gap of `gap` points follows every '_'
// instead of its width; a line break starts the next line 20 points lower.
std::vector<PageChar> chars_of(const std::string& layout, float gap) {
  std::vector<PageChar> chars;
  float x = 50, y = 700;
  for (const char c : layout) {
    if (c == '_') {
      chars.push_back({" ", std::nullopt, std::nullopt, 0, 0, true});
      x += gap;
      continue;
    }
    if (c == '|') {
      chars.push_back({"\r", std::nullopt, std::nullopt, 0, 0, true});
      chars.push_back({"\n", std::nullopt, std::nullopt, 0, 0, true});
      x = 50;
      y -= 20;
      continue;
    }
    PageChar drawn;
    drawn.text = c == '~' ? "\u00AD" : c == '^' ? "\u0002" : std::string(1, c);
    drawn.box = records::PageRect{x, y, x + 6, y + 10};
    chars.push_back(drawn);
    x += 6;
  }
  return chars;
}

std::string read_whole(const std::vector<PageChar>& chars) {
  return without_layout_breaks(chars, layout_break_chars(chars));
}

TEST(LayoutBreaks, WordsReadWholeAcrossTheirBreaks) {
  struct Case {
    std::string layout;
    float gap;
    std::string read;
    const char* why;
  };
  const Case cases[] = {
      {"Lucie Bel_trami", 0.5f, "Lucie Beltrami", "two pieces of a word touching: the inferred space goes"},
      {"Lucie Bel_trami", 1.5f, "Lucie Beltrami", "a gap the engine reads as a space, narrower than a word's"},
      {"Lucie_Beltrami", 3.0f, "Lucie Beltrami", "a space as wide as a word's: two words"},
      {"Bel_trami", -0.5f, "Beltrami", "pieces overlapping a little touch too"},
      {"12_34", 0.5f, "12 34", "only letters join"},
      {"Mme D_u_r_a_n_d", 3.0f, "Mme Durand", "a letter-spaced name, evenly spaced"},
      {"Mme D_u_r_a_n_d", 12.0f, "Mme D u r a n d", "letters further apart than they are high"},
      {"Mme a_b_c", 3.0f, "Mme a b c", "three letters alone are no spaced word"},
      {"Mme Dur_a_n_d", 3.0f, "Mme Dur a n d", "a word of three letters does not start one"},
      {"Vander^|meersch", 0, "Vandermeersch", "the engine's line-end hyphen"},
      {"Vander^meersch", 0, "Vandermeersch", "the engine's line-end hyphen, the line break left out"},
      {"Vander-|meersch", 0, "Vandermeersch", "a hyphen at the line's end before lower case"},
      {"Jean-|Pierre", 0, "Jean-Pierre", "a compound's hyphen stays, its line break goes"},
      {"Bel~|trami", 0, "Beltrami", "a soft hyphen at the line's end"},
      {"Bel~trami", 0, "Beltrami", "a soft hyphen inside a line"},
      {"Lyon -|suite", 0, "Lyon -\r\nsuite", "a dash after a space joins nothing"},
      {"Bel-trami", 0, "Bel-trami", "a hyphen inside a line stays"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_whole(chars_of(c.layout, c.gap)), c.read) << c.why;
}

TEST(LayoutBreaks, TextWithoutPositionsLosesOnlyItsHyphenBreaks) {
  struct Case {
    std::string text, read;
    const char* why;
  };
  const Case cases[] = {
      {"Madame Vander-\nmeersch", "Madame Vandermeersch", "a line-end hyphen"},
      {"Bel\u00AD\ntrami et Jean-\nPierre", "Beltrami et Jean-Pierre", "a soft hyphen, a compound"},
      {"Vander\u0002\r\nmeersch", "Vandermeersch", "the engine's own hyphen and CR LF"},
      {"Madame Vandermeersch", "", "nothing to join: empty"},
      {"Bel trami", "", "a space says nothing without positions"},
  };
  for (const Case& c : cases) EXPECT_EQ(text_without_hyphen_breaks(c.text), c.read) << c.why;
}

}  // namespace
}  // namespace vq::pdf
