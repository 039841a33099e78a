// The text side of the export verification: the comparison form of values
// and output texts, which values are searched, and the whole-word search,
// one value at a time and many at once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document_road.h"
#include "export_verification_index.h"
#include "export_verification.h"
#include "vq/text/unicode.h"

namespace vq::pipeline {
namespace {

// Checks the export verification's text comparison step by step, from one value's form to the
// final list of problems. Values are folded and normalised, those too short are dropped and
// duplicates merged, then the rest are searched as whole words in texts whose pseudonyms have been
// blanked. A value found gives one problem, however many texts hold it. Two searches exist,
// find_whole_word for one value and WholeWordIndex for many, and shared tables hold them to the
// same answers.
TEST(NormalizeForMatch, Table) {
  struct Case {
    std::string in, out, why;
  };
  // A run of spaces, tabs, no-break spaces, dots and hyphens disappears only when an ASCII digit
  // stands on both sides; elsewhere dots and hyphens stay and white space collapses to one space.
  // In "x - 1 2" the run after x stays and the space between 1 and 2 goes, giving "x - 12". A line
  // break or thin space is white space but does not join digits, so numbers on two lines stay
  // apart.
  const std::vector<Case> cases = {
      {"1 23", "123", "a space between digit groups goes"},
      {"4.56", "456", "a dot between digits goes"},
      {"7 - 89", "789", "a run of separators between digits goes whole"},
      {"06\u00A012\t34", "061234", "no-break space and tab between digits go"},
      {"12 ", "12 ", "a run reaching the end stays"},
      {"12 -", "12 -", "a run reaching the end stays, '-' written as is"},
      {"A 1", "a 1", "a space after a letter stays"},
      {"Jean-Pierre", "jean-pierre", "a hyphen between letters stays"},
      {"  a\n\r\tb  ", " a b ", "white space runs collapse, leading one kept"},
      {"L\u2019ÉTÉ", "l'ete", "folded: accents, case, typographic apostrophe"},
      {"12\n34", "12 34", "a line break is no separator between digits"},
      {"1 2 3 4", "1234", "several groups"},
      {"", "", "empty"},
      // ASCII goes through a shorter path than the rest: the same rules
      // must hold where the two meet.
      {"\u00C7\t\u00C0", "c a", "a tab between Latin-1 letters"},
      {"1\u00A0\u00A02", "12", "a run of no-break spaces between digits goes"},
      {"\u00A0\u00A0x", " x", "a leading run of no-break spaces is one space"},
      {"1 \u0301" "2", "12", "a combining mark folded away leaves the digits side by side"},
      {"1 e\u0301", "1 e", "a run before a letter with its mark stays"},
      {"1 \u0663", "1 \u0663", "a run before a digit that is not ASCII stays"},
      {"1.\u00C9", "1.e", "a run after a digit before a Latin-1 letter stays"},
      {"9\u2009" "1", "9 1", "a thin space is white space but no separator"},
      {"AB-CD. EF", "ab-cd. ef", "upper-case ASCII around separators"},
      {"x - 1 2", "x - 12", "a run after a letter stays, the next between digits goes"},
      {"1 a - 2", "1 a - 2", "a run after a letter before a digit stays"},
      {"ab\v\f cd", "ab cd", "white space of any kind after a letter collapses"},
      {"A.-.B", "a.-.b", "dots and hyphens after a letter written as they are"},
      {"a \u00A0\u00A0b", "a b", "no-break spaces after a space written at once"},
      {"1\xC3 2", "1\uFFFD 2", "an ill-formed byte is read as U+FFFD, which is no digit"},
      {"a\xE2\x82z", "a\uFFFDz", "a cut sequence is one U+FFFD"},
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_for_match(c.in), c.out) << c.why << ": '" << c.in << "'";
}

TEST(NormalizeForMatch, FoldsLikeTheWholeTextFold) {
  // Folding goes code point by code point, through a cache; it must agree
  // with folding the whole text at once.
  const std::vector<std::string> texts = {
      "Éric",          "e\u0301te\u0301",  "L\u2019ÉTÉ", "\uFB01n",           "\u01C4ac",
      "ΣΊΣΥΦΟΣ",       "İstanbul",          "한국어",       "\U0001D400\u00C5", "\u4254\u2019\u0308a",
      "ǅungla\u0327", "ẞtraße",
  };
  for (const auto& t : texts) EXPECT_EQ(normalize_for_match(t), text::fold_text(t)) << t;
}

TEST(NormalizeForMatch, LongRunOfSeparatorsAfterADigitIsLinear) {
  // Once quadratic: each separator looked ahead over the whole run.
  const std::string text = "1" + std::string(200000, ' ') + "x";
  EXPECT_EQ(normalize_for_match(text), "1 x");
}

TEST(KeepSignificantValues, Table) {
  struct Case {
    std::string value;
    bool kept;
    const char* why;
  };
  // The limit lies between two and three characters, punctuation not counted. Digit groups are
  // joined before counting, so "1 2" counts as "12" and is dropped.
  const std::vector<Case> cases = {
      {"AB", false, "two letters are too few"},
      {"12", false, "two digits are too few"},
      {"A-B-C", true, "three letters with punctuation"},
      {"1 2", false, "digit groups joined still make two"},
      {"  é.", false, "one letter"},
      {"Zorbec", true, "a name"},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> in{c.value};
    EXPECT_EQ(keep_significant_values(in).size(), c.kept ? 1u : 0u) << c.why << ": '" << c.value << "'";
  }
  // The three spellings of Zorbec become one value and AB is dropped. The hyphens of A-B-C stay
  // because they stand between letters.
  const std::vector<std::string> values{"Zorbec", "AB", "ZORBEC", "A-B-C", "zorbec"};
  EXPECT_EQ(significant_values(values), (std::vector<std::string>{"a-b-c", "zorbec"}))
      << "sorted by bytes, normalised duplicates once";
}

// One row serves both searches, so a rule added here is asked of find_whole_word and of
// WholeWordIndex alike.
struct WordCase {
  std::string haystack, needle;
  bool found;
  const char* why;
};

const std::vector<WordCase>& word_cases() {
  // A match counts only if no letter or digit touches either end. In "aaa aa" the tries at 0 and 1
  // touch another a, and the one at 4 stands free. Before "ric" in "éric" comes the last byte of a
  // two-byte letter, so a test for ASCII letters alone would wrongly see a word boundary there.
  static const std::vector<WordCase> cases = {
      {"zorbec", "zorbec", true, "the whole text"},
      {"m. zorbec,", "zorbec", true, "a comma after"},
      {"zorbec est là", "zorbec", true, "at the start"},
      {"voir zorbec", "zorbec", true, "at the end"},
      {"les zorbecs", "zorbec", false, "a letter after"},
      {"azorbec", "zorbec", false, "a letter before"},
      {"zorbec2", "zorbec", false, "a digit after"},
      {"xzorbec zorbec", "zorbec", true, "the second occurrence counts"},
      {"aaa aa", "aa", true, "overlapping tries reach the free one"},
      {"éric", "ric", false, "an accented letter before counts as a letter"},
      {"(dupont)", "dupont", true, "brackets around"},
      {"123456", "2345", false, "digits around"},
      {"tél 01 23", "01 23", true, "a value with inner space"},
      {"", "abc", false, "empty haystack"},
  };
  return cases;
}

TEST(FindWholeWord, Table) {
  for (const auto& c : word_cases())
    EXPECT_EQ(find_whole_word(c.haystack, c.needle), c.found) << c.why << ": '" << c.needle << "' in '" << c.haystack
                                                              << "'";
}

// An index reads its moves from a table, or walks its trie where the table
// would be too large (no entry at all here): both must find the same.
constexpr std::size_t kTableSizes[] = {WholeWordIndex::kMostTableEntries, 0};

TEST(WholeWordIndex, AgreesWithFindWholeWordOneNeedleAtATime) {
  for (const std::size_t table : kTableSizes)
    for (const auto& c : word_cases()) {
      // With a single needle, the answer is the first flag of the result.
      const std::vector<std::string> needles{c.needle};
      EXPECT_EQ(WholeWordIndex(needles, table).find_in(c.haystack)[0], c.found)
          << c.why << ": '" << c.needle << "' in '" << c.haystack << "', table of " << table;
    }
}

TEST(WholeWordIndex, ManyNeedlesSharingPrefixesAndSuffixes) {
  // Needles that are prefixes, suffixes and infixes of one another exercise
  // the automaton's fail and output links.
  const std::vector<std::string> needles{"dupont", "pont", "dupontel", "ont", "upo", "jean dupont", "an d", "éléonore",
                                         "léon", "01 23 45", "23 456", "3 4"};
  const std::string haystacks[] = {"m. jean dupontel et le pont; ontario", "dupondupont jean dupon",
                                   "mme éléonore et léon, léonard", "tél. 01 23 456 ou 01 23 45", "upont ont"};
  for (const std::size_t table : kTableSizes)
    for (const std::string& haystack : haystacks) {
      // The flags come back in the order of the needles, which lets the loop below pair them by
      // position. No expected values are listed: the one-value search serves as the reference.
      const std::vector<bool> found = WholeWordIndex(needles, table).find_in(haystack);
      for (std::size_t i = 0; i < needles.size(); ++i)
        EXPECT_EQ(found[i], find_whole_word(haystack, needles[i]))
            << needles[i] << " in '" << haystack << "', table of " << table;
    }
}

TEST(ValuesToCheck, ZonesAndCellsHaveNoTextToSearch) {
  auto finding = [](std::string text) {
    records::Detection d;
    d.text = std::move(text);
    return d;
  };
  // The two spaces are deliberate: the value comes back with one, which shows that checked_values
  // normalises.
  records::Detection name = finding("Jean  Zorbec");
  records::Detection zone = finding("zone");
  // A finding with an area is left out, whatever its text says; so is one with a cell, below.
  zone.area = records::PageRect{0, 0, 10, 10};
  records::Detection cell = finding("B2");
  cell.cell = "0!B2";
  records::Detection general = finding("12/03/1980");
  general.general = "1980";
  const std::vector<const records::Detection*> selected{&name, &zone, &cell, &general};
  // The values keep the order of the selection, since byte order would put the date first. The
  // slashes stay because they are not among the separators dropped between digits.
  EXPECT_EQ(checked_values(selected), (std::vector<std::string>{"jean zorbec", "12/03/1980"}))
      << "a generalised cell's source text must be gone too";
}

TEST(VerifySearchedTexts, NumbersOfPseudonymsAreNotTreatedValues) {
  const auto blanks = [](std::size_t count) { return std::string(count, ' '); };
  const struct {
    std::string shown;
    std::string expected;
  } cases[] = {
      {"tel. [telephone_6000], 6000", "tel. " + blanks(16) + ", 6000"},
      {"[num_dossier_12]", blanks(16)},
      {"[6000] [_6000] [date_] [date 6000] [date_6000x]", "[6000] [_6000] [date_] [date 6000] [date_6000x]"},
      {"[[date_6000]", "[" + blanks(11)},
  };
  for (const auto& c : cases) EXPECT_EQ(without_pseudonyms(c.shown), c.expected) << c.shown;
  const records::Verification verification =
      verify_searched_texts(std::vector<std::string>{"6000"}, std::vector<std::string>{"[date_6000] [lieu_6000]"});
  EXPECT_TRUE(verification.ok) << "the six thousandth pseudonym is no treated 6000";
  // "marline" touches the closing bracket and is still found. The second text shows that a value
  // after several pseudonyms is reached, and the problems come out in the byte order of the
  // values, not by text.
  const records::Verification between = verify_searched_texts(
      std::vector<std::string>{"6000", "Marline", "Vatrin"},
      std::vector<std::string>{"[date_6000]marline [lieu_12] 6000 [nom_7]", "[nom_7] [nom_8] vatrin"});
  EXPECT_EQ(between.problems, (std::vector<std::string>{"« 6000 » est encore présent dans le document produit.",
                                                        "« marline » est encore présent dans le document produit.",
                                                        "« vatrin » est encore présent dans le document produit."}))
      << "values between and after pseudonyms are still searched";
}

TEST(VerifyShownTexts, AValueInANamedPlaceIsReportedThere) {
  const std::vector<std::string> values{"Zorbec", "Marline"};
  // "zorbec" stands both in the document's text and in the named place, yet gives a single
  // problem, which mentions the place. "marline" has no named place, so its message ends after the
  // general sentence.
  const std::vector<ShownText> shown{
      {ShownPlace::document, 0, "m. zorbec et marline", {}},
      {ShownPlace::document, 0, "zorbec", {}, "dans le nom d'un signet"},
  };
  const records::Verification v = verify_shown_texts(values, shown);
  EXPECT_EQ(v.problems, (std::vector<std::string>{
                            "« marline » est encore présent dans le document produit.",
                            "« zorbec » est encore présent dans le document produit, dans le nom d'un signet."}));
}

TEST(VerifySearchedTexts, OneProblemPerValueFoundInAnyText) {
  const std::vector<std::string> values{"Zorbec", "AB", "Marline", "Zorbec"};
  const std::vector<std::string> searched{"rien ici", "m. zorbec, ab", "zorbec encore"};
  const records::Verification v = verify_searched_texts(values, searched);
  EXPECT_FALSE(v.ok);
  // Four values go in and two are checked: AB is too short and the second Zorbec is a duplicate.
  // "ab" stands in the second text but gives no problem, since it was never searched.
  EXPECT_EQ(v.checked_values, 2u);
  EXPECT_EQ(v.problems, (std::vector<std::string>{"« zorbec » est encore présent dans le document produit."}));

  // When no value is long enough to search, the result is still ok, so checked_values is what
  // tells a search that found nothing from no search at all.
  const records::Verification none = verify_searched_texts(std::vector<std::string>{"AB"}, searched);
  EXPECT_TRUE(none.ok);
  EXPECT_EQ(none.checked_values, 0u);
}

}  // namespace
}  // namespace vq::pipeline
