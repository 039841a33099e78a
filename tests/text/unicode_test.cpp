/*
 * Checks the Unicode text helpers against tables of inputs and expected results, and against ICU
 * itself for the two character classes. Non-ASCII characters in the strings are written as
 * escapes, so that composed and decomposed forms stay distinct in the source. Each table row
 * carries a reason that goes into the failure message, and the EXPECT macros let the remaining
 * rows run after one fails. The tests share no state and can run in any order.
 */
#include "vq/text/unicode.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <string>
#include <vector>

namespace vq::text {
namespace {

// The folded text keeps its spacing and punctuation, while the key keeps letters and numbers only:
// L’ÉTÉ folds to l'ete and has the key lete.
struct FoldCase {
  const char* input;
  const char* folded;
  const char* key;
  const char* why;
};

TEST(Unicode, FoldAndMatchKey) {
  const FoldCase cases[] = {
      {"L\u2019\u00c9T\u00c9", "l'ete", "lete", "U+2019 becomes an apostrophe, accents go"},
      {"R\u00e9f\u00e9r\u00e9", "refere", "refere", "precomposed accents"},
      {"Re\u0301fe\u0301re\u0301", "refere", "refere", "already decomposed accents"},
      {"Jean-Pierre DUPONT", "jean-pierre dupont", "jeanpierredupont", "hyphen and blank removed from the key"},
      {"jean pierre dupont", "jean pierre dupont", "jeanpierredupont", "same key as the hyphenated form"},
      {"06 12 34 56 78", "06 12 34 56 78", "0612345678", "digits kept"},
      {"\u039f\u0394\u039f\u03a3", "\u03bf\u03b4\u03bf\u03c3", "\u03bf\u03b4\u03bf\u03c3",
       "per-character lower case: no final sigma"},
      {"STRA\u00dfE \u0130", "stra\u00dfe i", "stra\u00dfei", "sharp s is already lower case; dotted I loses its dot"},
      {"\u00bd \u2167 \u0661", "\u00bd \u2177 \u0661", "\u00bd\u2177\u0661", "No, Nl and Nd numbers are kept; roman numerals lower-case"},
      {" ,.;-\u00a0", " ,.;-\u00a0", "", "no letters or digits: empty key"},
      {"", "", "", "empty text"},
  };
  for (const FoldCase& c : cases) {
    EXPECT_EQ(fold_text(c.input), c.folded) << c.why << ": " << c.input;
    // match_key gets the raw input, not the folded text, so each row also shows that it folds by
    // itself.
    EXPECT_EQ(match_key(c.input), c.key) << c.why << ": " << c.input;
  }
}

TEST(Unicode, SmallHelpers) {
  EXPECT_EQ(trim("\u00a0\u2003 Jean \t\n"), "Jean");
  EXPECT_EQ(trim(" \u3000 "), "");
  // One character may become two: sharp s turns into SS, so the result can hold more characters
  // than the input.
  EXPECT_EQ(to_upper("toque stra\u00dfe \u00e9"), "TOQUE STRASSE \u00c9");
  EXPECT_TRUE(is_valid_utf8("\u00e9t\u00e9"));
  // 0xC3 announces a two-byte character, but the text ends before the second byte.
  EXPECT_FALSE(is_valid_utf8("\xc3"));
  EXPECT_FALSE(is_valid_utf8("\xed\xa0\x80"));  // a UTF-16 surrogate encoded in UTF-8
}

// The ASCII answers are worked out without ICU: they must be ICU's own,
// and the characters just past ASCII still ICU's.
TEST(Unicode, WhiteSpaceAndLettersAgreeWithIcuOverAsciiAndBeyond) {
  // Covers ASCII, below 0x80, and the 128 characters after it, so both sides of the border are
  // compared.
  for (char32_t c = 0; c < 0x100; ++c) {
    const auto code = static_cast<UChar32>(c);
    // ICU's similarly named u_isWhitespace leaves out no-break spaces and would disagree at
    // U+00A0.
    EXPECT_EQ(is_white_space(c), u_isUWhiteSpace(code) != 0) << "U+" << std::hex << code;
    EXPECT_EQ(is_alphabetic(c), u_hasBinaryProperty(code, UCHAR_ALPHABETIC) != 0) << "U+" << std::hex << code;
  }
  // The loop shows agreement only; these three fix the answers themselves.
  EXPECT_TRUE(is_white_space(U'\u0085'));
  EXPECT_TRUE(is_white_space(U'\u00a0'));
  EXPECT_TRUE(is_alphabetic(U'\u00aa'));
}

TEST(Unicode, ToLowerMapsTheWholeTextAndKeepsAccents) {
  struct Case {
    const char* text;
    const char* lower;
    const char* why;
  };
  const Case cases[] = {
      {"PDF", "pdf", "ASCII"},
      {"\u00c9T\u00c9", "\u00e9t\u00e9", "accents stay, unlike fold_text"},
      {"\u039f\u0394\u039f\u03a3", "\u03bf\u03b4\u03bf\u03c2", "the whole text is the context: a final sigma"},
      {"\u0130", "i\u0307", "root locale: dotted I keeps its dot as a combining mark"},
      {"\u2167", "\u2177", "a roman numeral"},
      {"", "", "empty text"},
  };
  for (const Case& c : cases) EXPECT_EQ(to_lower(c.text), c.lower) << c.why << ": " << c.text;
}

TEST(Unicode, SingleSpacedCollapsesEveryRunOfWhiteSpace) {
  struct Case {
    const char* text;
    const char* spaced;
    const char* why;
  };
  const Case cases[] = {
      {"Jean \n DUPONT ", "Jean DUPONT", "a line break between words, a blank at the end"},
      {"\t Jean", "Jean", "blanks at the start"},
      {"Jean\u00a0\u2003Dupont", "Jean Dupont", "no-break and em spaces are white space"},
      {"Jean-Pierre  d\u2019Arc", "Jean-Pierre d\u2019Arc", "punctuation is part of the words"},
      {" \u3000 ", "", "only white space"},
      {"", "", "empty text"},
  };
  for (const Case& c : cases) EXPECT_EQ(single_spaced(c.text), c.spaced) << c.why;
}

TEST(Unicode, CharBoundaryAtOrAfter) {
  struct Case {
    std::size_t pos;
    std::size_t boundary;
    const char* why;
  };
  // "a", "é" (2 bytes), "€" (3 bytes), "b".
  const std::string text = "a\u00e9\u20acb";
  // Positions are byte offsets: a is at 0, é at 1 and 2, € at 3 to 5, b at 6, and the size is 7.
  // From 4, bytes 4 and 5 are continuation bytes, so the answer is 6.
  const Case cases[] = {
      {0, 0, "a character starts at the first byte"},
      {1, 1, "the lead byte of a two-byte character is a boundary"},
      {2, 3, "a continuation byte moves on to the next character"},
      {4, 6, "two continuation bytes are passed over"},
      {6, 6, "an ASCII character after multi-byte ones"},
      {7, 7, "the end of the text is a boundary"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(char_boundary_at_or_after(text, c.pos), c.boundary) << "pos " << c.pos << ": " << c.why;
  }
}

}  // namespace
}  // namespace vq::text
