/*
 * Checks the search that replaces a list of values in a text, as whole words and without regard to
 * case. Values are built into a pattern, which is then run over a text and gives nothing when no
 * value was replaced. Beyond fixed cases, the results are held against two independent yardsticks:
 * the regex engine for case folding, and a slow search written here for the choice between
 * overlapping values. A change to the matching rules therefore has to be made in the slow search
 * too. The escaping of XML text is checked at the end.
 */
#include "export/terms_pattern.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "vq/text/regex.h"
#include "vq/text/unicode.h"

namespace vq::office {
namespace {

// Six full blocks, each three bytes in UTF-8, so a replacement differs from its value in both
// bytes and characters.
const std::string kMask = "\u2588\u2588\u2588\u2588\u2588\u2588";

// An empty result means that nothing was replaced, so the text itself is returned; the cases can
// then compare plain strings.
std::string substituted(const std::vector<ReplacementPair>& pairs, std::string_view text) {
  const TermsPattern terms = build_terms_regex(pairs);
  return substitute_terms(terms, text).value_or(std::string(text));
}

// Two cases turn on a refused match. In "Marianne Martin" the longer value fits from the fifth
// letter but has a letter before it, so the search must still find the shorter value that starts
// inside that stretch. In "Jean Dupontel" the longer value runs on into "el", so the shorter one
// at the same place is taken.
TEST(TermsPattern, ReplacesWholeWordsOfTheValues) {
  const std::vector<ReplacementPair> dupont = {{"Dupont", kMask}};
  const struct {
    const char* why;
    std::vector<ReplacementPair> pairs;
    const char* text;
    std::string expected;
  } cases[] = {
      {"the longer value wins where both match", {{"Dupont", "[P2]"}, {"Jean Dupont", "[P1]"}}, "M. Jean Dupont",
       "M. [P1]"},
      {"case is ignored", dupont, "DUPONT, dupont", kMask + ", " + kMask},
      {"a value inside a longer word stays", dupont, "Dupontel JeanDupont", "Dupontel JeanDupont"},
      {"a hyphen ends a word", dupont, "Dupont-Leroy", kMask + "-Leroy"},
      {"punctuation around the value", dupont, "(Dupont) Dupont,", "(" + kMask + ") " + kMask + ","},
      {"meta characters are literal", {{"M. (Dupont)", "R1"}, {"a+b", "R2"}}, "M. (Dupont) MX (Dupont) a+b aab ab",
       "R1 MX (Dupont) R2 aab ab"},
      {"a value starting inside a match refused for its neighbours is still tried",
       {{"Anne Martin", "[A]"}, {"Martin", "[M]"}}, "Marianne Martin", "Marianne [M]"},
      {"a shorter value at the place of a refused longer one is taken", {{"Jean Dupont", "[JD]"}, {"Jean", "[J]"}},
       "Jean Dupontel", "[J] Dupontel"},
      {"the value's final sigma against a text written with a plain sigma",
       {{"\u039f\u0394\u03a5\u03a3\u03a3\u0395\u0391\u03a3", "[O]"}},
       "\u039f\u03b4\u03c5\u03c3\u03c3\u03b5\u03b1\u03c3 est l\u00e0", "[O] est l\u00e0"},
      {"a long s folds to s", {{"Strasse", "[S]"}}, "Stra\u017f\u017fe 4", "[S] 4"},
      {"capital sharp s folds to sharp s", {{"STRA\u1e9eE", "[S]"}}, "stra\u00dfe", "[S]"},
      {"digits are part of words", {{"1985", "[D]"}}, "12/03/1985 19850", "12/03/[D] 19850"},
  };
  for (const auto& c : cases) EXPECT_EQ(substituted(c.pairs, c.text), c.expected) << c.why;
}

TEST(TermsPattern, KeysAndOrder) {
  // Same length, one key: the first in list order gives the replacement.
  TermsPattern terms = build_terms_regex(std::vector<ReplacementPair>{{"DUPONT", "A"}, {"Dupont", "B"}});
  // Both values fold to the same key, so a single entry is left.
  EXPECT_EQ(terms.replacements->size(), 1u);
  EXPECT_EQ(substitute_terms(terms, "dupont Dupont DUPONT"), "A A A");

  // The untrimmed length decides the order; the value enters trimmed.
  terms = build_terms_regex(std::vector<ReplacementPair>{{"Dupont", "A"}, {"  dupont  ", "B"}});
  // The second value counts ten characters with its blanks against six for the first, so it is
  // placed first and its replacement holds for the shared key.
  EXPECT_EQ(substitute_terms(terms, "Dupont"), "B");

  // One character, or blank after trimming: left out.
  terms = build_terms_regex(std::vector<ReplacementPair>{{"x", "R"}, {"   ", "R"}, {" \u00e9 ", "R"}});
  // With no value left there is no pattern at all, and substituting must cope with that instead of
  // searching for an empty alternative, which would match everywhere.
  EXPECT_FALSE(terms.pattern.has_value());
  EXPECT_TRUE(terms.replacements->empty());
  EXPECT_EQ(substitute_terms(terms, "x \u00e9"), std::nullopt);

  terms = build_terms_regex({});
  EXPECT_FALSE(terms.pattern.has_value());
  EXPECT_EQ(substitute_terms(terms, "Dupont"), std::nullopt);
  terms = build_terms_regex(std::vector<ReplacementPair>{{"Dupont", "R"}});
  EXPECT_EQ(substitute_terms(terms, "Martin"), std::nullopt) << "nothing replaced gives nothing";

  // A higher least count of characters, taken on the trimmed value; never
  // below two.
  const std::vector<ReplacementPair> lengths = {{"Lyon", "[4]"}, {" Ain ", "[3]"}, {"Dupont", "[6]"}, {"x", "[1]"}};
  // " Ain " has five characters as recorded but three once trimmed, so a least count of 4 leaves
  // it out while "Lyon", with exactly four, stays.
  EXPECT_EQ(substitute_terms(build_terms_regex(lengths, 4), "Lyon Ain Dupont x"), "[4] Ain [6] x");
  // A least count of 0 is raised to 2: "Ain" comes back but the single "x" is still left alone.
  EXPECT_EQ(substitute_terms(build_terms_regex(lengths, 0), "Lyon Ain Dupont x"), "[4] [3] [6] x");
}

// The longer values of a pattern replace what a pattern built from them
// alone replaces: a shorter value left out takes no place from a longer one
// that overlaps it.
TEST(TermsPattern, LongerValuesReplaceLikeAPatternOfTheirOwn) {
  // "x-y" and "y-zzzz" share the letter y in "x-y-zzzz", so whichever is taken first shuts out the
  // other. "Lyon" and " LYON " fold alike, and the second is longer as recorded, six characters
  // against four.
  const std::vector<ReplacementPair> pairs = {
      {"y-zzzz", "[6]"}, {"Lyon", "[4]"}, {" LYON ", "[4b]"}, {"x-y", "[3]"}, {"Ain", "[A]"}, {"ab", "[2]"}};
  const TermsPattern all = build_terms_regex(pairs);
  // Derived from the finished pattern, while the next one is built from the pairs again; each case
  // must give the same answer by both ways.
  const TermsPattern longer = longer_values(all, 4);
  const TermsPattern own = build_terms_regex(pairs, 4);
  const struct {
    const char* why;
    const char* text;
    std::optional<std::string> expected;
  } cases[] = {
      {"the short value overlapping the longer one is not taken first", "x-y-zzzz", "x-[6]"},
      {"values that fold alike keep the replacement of the longest as recorded", "lyon et ab", "[4b] et ab"},
      {"only shorter values: nothing", "Ain ab x-y", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(substitute_terms(longer, c.text), c.expected) << c.why;
    EXPECT_EQ(substitute_terms(own, c.text), c.expected) << c.why;
  }
  EXPECT_EQ(substitute_terms(all, "x-y-zzzz"), "[3]-zzzz") << "the whole pattern still takes the first value";
  // Asking for 2 cannot bring back the values dropped at 4, so the count reported stays at 4.
  EXPECT_EQ(longer_values(longer, 2).least_chars, 4u) << "never fewer than the pattern it comes from";
}

// Case is ignored the way the engine's case-insensitive search ignores it.
TEST(TermsPattern, FoldsCaseLikeTheRegexEngine) {
  // No expected result is written down: some pairs are meant not to match. Folding goes one
  // character to one, so sharp s does not equal "ss", and an accented letter does not equal its
  // bare form.
  const struct {
    const char* value;
    const char* text;
  } cases[] = {
      {"\u039f\u0394\u03a5\u03a3\u03a3\u0395\u0391\u03a3", "\u03bf\u03b4\u03c5\u03c3\u03c3\u03b5\u03b1\u03c2"},
      {"Strasse", "STRA\u017f\u017fE"},
      {"STRA\u1e9eE", "stra\u00dfe"},
      {"Kelvin", "\u212aELVIN"},
      {"\u0130zmir", "izmir"},
      {"\u0130zmir", "\u0130ZMIR"},
      {"Stra\u00dfe", "STRASSE"},
      {"\u00c9lodie", "\u00e9LODIE"},
      {"\u00c9lodie", "Elodie"},
  };
  for (const auto& c : cases) {
    const auto regex = text::Regex::compile("(?i)" + text::regex_escape(c.value));
    ASSERT_TRUE(regex.has_value()) << regex.error();
    const TermsPattern terms = build_terms_regex(std::vector<ReplacementPair>{{c.value, "R"}});
    // Each text is nothing but the candidate word, so the whole-word rule of the pattern cannot
    // make it differ from the engine, which has no such rule here.
    EXPECT_EQ(substitute_terms(terms, c.text).has_value(), regex->is_match(c.text)) << c.value << " / " << c.text;
  }
}

// Every character the matcher folds is one the engine's case-insensitive
// search takes for its folding, both ways.
TEST(TermsPattern, FoldsEveryCharacterLikeTheRegexEngine) {
  int folded = 0;
  for (char32_t c = 'A'; c < 0x20000; ++c) {
    // Surrogates are not characters and have no valid UTF-8 form.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const auto fold = static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
    // Only characters that folding changes are of interest; the others would compare a character
    // with itself.
    if (fold == c) continue;
    ++folded;
    std::string character;
    std::string folding;
    text::append_utf8(character, c);
    text::append_utf8(folding, fold);
    // The character is doubled because a value of one character is left out of the pattern.
    const TermsPattern terms = build_terms_regex(std::vector<ReplacementPair>{{character + character, "R"}});
    EXPECT_EQ(substitute_terms(terms, folding + folding), "R") << std::hex << static_cast<std::uint32_t>(c);
    const auto regex = text::Regex::compile("(?i)" + text::regex_escape(character));
    ASSERT_TRUE(regex.has_value()) << regex.error();
    EXPECT_TRUE(regex->is_match(folding)) << std::hex << static_cast<std::uint32_t>(c);
    // The reverse direction: the folded form is the pattern and the original character the text.
    const auto back = text::Regex::compile("(?i)" + text::regex_escape(folding));
    ASSERT_TRUE(back.has_value()) << back.error();
    EXPECT_TRUE(back->is_match(character)) << std::hex << static_cast<std::uint32_t>(c);
  }
  // Guards against a loop that folds nothing and so passes without checking anything.
  EXPECT_GT(folded, 1000);
}

// A plain reading of the rules, one value at a time, checks the automaton on
// a few thousand values that overlap in every way.
std::vector<char32_t> folded_chars(std::string_view text) {
  std::vector<char32_t> out;
  for (std::size_t pos = 0; pos < text.size();) {
    const auto c = static_cast<UChar32>(text::next_code_point(text, pos));
    out.push_back(static_cast<char32_t>(u_foldCase(c, U_FOLD_CASE_DEFAULT)));
  }
  return out;
}

// Tries every value at each position and keeps the longest that stands as a whole word. Slow, but
// simple enough to be checked by reading, which is its use as a yardstick.
std::string reference_substitute(const std::vector<ReplacementPair>& pairs, std::string_view text) {
  std::vector<const ReplacementPair*> kept;
  for (const ReplacementPair& pair : pairs) {
    // The trimmed length decides whether a value is kept, whereas the sort below uses the length
    // as recorded.
    if (text::char_count(text::trim(pair.value)) >= 2) kept.push_back(&pair);
  }
  // The sort must be stable: values of equal length keep their list order, and the first one wins.
  std::ranges::stable_sort(kept, std::greater{}, [](const ReplacementPair* p) { return text::char_count(p->value); });
  std::map<std::vector<char32_t>, std::string> table;
  // emplace does not overwrite, so among values with the same folded key the first after sorting
  // gives the replacement.
  for (const ReplacementPair* pair : kept) table.emplace(folded_chars(text::trim(pair->value)), pair->replacement);

  std::vector<std::string> chars;
  std::vector<char32_t> code_points;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    code_points.push_back(text::next_code_point(text, pos));
    chars.emplace_back(text.substr(start, pos - start));
  }
  const std::vector<char32_t> folded = folded_chars(text);
  // Reads the unfolded text; the index is the same as in the folded one.
  const auto word = [&](std::size_t i) { return text::is_alphanumeric(code_points[i]); };
  std::string out;
  std::size_t p = 0;
  while (p < chars.size()) {
    const std::string* best = nullptr;
    std::size_t best_length = 0;
    // Looks at the character before the match whatever the value starts with: "-b" is refused in
    // "a-b" because "a" stands before it.
    if (p == 0 || !word(p - 1)) {
      for (const auto& [value, replacement] : table) {
        const std::size_t end = p + value.size();
        // Skips values no longer than the best so far and those running past the end. Two keys of
        // equal length cannot both match here, so the map's order has no effect.
        if (value.size() <= best_length || end > folded.size()) continue;
        if (!std::equal(value.begin(), value.end(), folded.begin() + static_cast<std::ptrdiff_t>(p))) continue;
        // The same rule on the right: "b-" is refused in "b-a". A value ending with the text needs
        // no check.
        if (end < folded.size() && word(end)) continue;
        best = &replacement;
        best_length = value.size();
      }
    }
    if (best != nullptr) {
      out += *best;
      // Moves past the whole match, so replacements never overlap and replaced text is not
      // searched again.
      p += best_length;
    } else {
      out += chars[p++];
    }
  }
  return out;
}

TEST(TermsPattern, AgreesWithAPlainSearchOnThousandsOfValues) {
  // Few letters, so that values share prefixes and suffixes and run into
  // each other; case pairs and the three sigmas; blanks and hyphens.
  const std::vector<std::string> alphabet = {"a", "b", "A", "B", "\u00e9", "\u00c9", "\u03c3", "\u03a3", "\u03c2",
                                             " ", "-", "1", "."};
  // A fixed seed, with remainders instead of a library distribution, gives the same values and
  // texts on every platform, so a failure can be repeated.
  std::mt19937 random(2024);
  const auto pick = [&](std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += alphabet[random() % alphabet.size()];
    return out;
  };
  std::vector<ReplacementPair> pairs;
  // Values have two to seven characters, and some fall below two once trimmed, which both searches
  // must leave out. The number in each replacement tells which value won.
  for (int i = 0; i < 3000; ++i) pairs.push_back({pick(2 + random() % 6), "<" + std::to_string(i) + ">"});
  const TermsPattern terms = build_terms_regex(pairs);
  for (int i = 0; i < 60; ++i) {
    const std::string text = pick(150);
    EXPECT_EQ(substitute_terms(terms, text).value_or(text), reference_substitute(pairs, text)) << text;
  }
}

TEST(TermsPattern, XmlEscape) {
  EXPECT_EQ(xml_escape("a<b & 'c'"), "a&lt;b &amp; &apos;c&apos;");
  // Text that already looks escaped is escaped again, so the function must be applied once, to raw
  // text.
  EXPECT_EQ(xml_escape("&amp;"), "&amp;amp;");
  EXPECT_EQ(xml_escape("\"x\" > y"), "&quot;x&quot; &gt; y");
}

}  // namespace
}  // namespace vq::office
