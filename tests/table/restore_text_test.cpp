/*
 * Exercises the replacement of pseudonyms in a text by the values a table holds for them. Rows of
 * cases go through one shared check of the produced text, the number of replacements and the list
 * of unknown pseudonyms. Further tests cover malformed UTF-8, a pattern too large to build, the
 * choice among several values, the accent classes and a long text.
 */
#include <gtest/gtest.h>

#include "vq/table/restore.h"

namespace vq::table {
namespace {

using Entries = std::vector<Correspondence>;

// [PERSONNE_1] has two values and the longer one, "Jean-Pierre Dupont", is what restoration gives.
// NUMERO, ZONE and DATE are also everyday French words, which the test on ordinary French depends
// on.
const Entries kTable = {
    {"[PERSONNE_1]", "Nom de personne", {"Jean-Pierre Dupont", "J. Dupont"}},
    {"[SOCIETE_2]", "Société", {"Acme SARL"}},
    {"[NUMERO_2]", "Identifiant", {"RG 21/04567"}},
    {"[ZONE_3]", "Zone", {"zone masquée"}},
    {"[DATE_1]", "Date", {"12/03/1980"}},
};

// replaced counts occurrences, while unknown lists each distinct spelling once in the order met:
// [PERSONNE_7] and personne-7 are two items although they carry the same number.
struct Case {
  const char* why;
  std::string input;
  std::string output;
  std::size_t replaced;
  std::vector<std::string> unknown;
};

// The ASSERT returns from this helper alone, before an absent result is dereferenced; the caller's
// loop goes on to its next row.
void check(const Entries& table, const Case& c) {
  auto r = restore_text(c.input, table);
  ASSERT_TRUE(r.has_value()) << c.why << ": " << r.error();
  EXPECT_EQ(r->text, c.output) << c.why << "\ninput: " << c.input;
  EXPECT_EQ(r->replaced, c.replaced) << c.why << "\ninput: " << c.input;
  EXPECT_EQ(r->unknown, c.unknown) << c.why << "\ninput: " << c.input;
}

// A number that reads 0 has no entry in this table, so the text stays as it is and the spelling is
// listed as unknown. A prefix the table does not have is not matched at all, hence the empty list
// for [LIEU_1].
TEST(RestoreText, RecognisesAlteredPseudonyms) {
  const std::string jp = "Jean-Pierre Dupont";
  const Case cases[] = {
      {"as written", "[PERSONNE_1]", jp, 1, {}},
      {"blanks inside the brackets go with the match", "x [ PERSONNE_1 ] y", "x " + jp + " y", 1, {}},
      {"lower case and a space, bracketed", "[personne 1]", jp, 1, {}},
      {"hyphen, mixed case", "Personne-1.", jp + ".", 1, {}},
      {"nothing between prefix and number", "(PERSONNE1)", "(" + jp + ")", 1, {}},
      {"standing alone without brackets", "PERSONNE_1", jp, 1, {}},
      {"accented prefix, underscore", "Société_2", "Acme SARL", 1, {}},
      {"accented capitals, hyphen", "SOCIÉTÉ-2", "Acme SARL", 1, {}},
      {"every occurrence counts", "[PERSONNE_1], PERSONNE_1 et Société_2", jp + ", " + jp + " et Acme SARL", 3, {}},
      {"unknown number listed once however often", "[PERSONNE_7] puis [PERSONNE_7] et personne-7",
       "[PERSONNE_7] puis [PERSONNE_7] et personne-7", 0, {"[PERSONNE_7]", "personne-7"}},
      {"no word boundary: not a pseudonym", "XPERSONNE_1 PERSONNE_1A", "XPERSONNE_1 PERSONNE_1A", 0, {}},
      {"number beyond 32 bits reads 0", "[PERSONNE_99999999999]", "[PERSONNE_99999999999]", 0,
       {"[PERSONNE_99999999999]"}},
      {"non-ASCII digits read 0", "[PERSONNE_\u0661]", "[PERSONNE_\u0661]", 0, {"[PERSONNE_\u0661]"}},
      {"empty text", "", "", 0, {}},
      {"prefix unknown to the table is left alone", "[LIEU_1]", "[LIEU_1]", 0, {}},
  };
  for (const Case& c : cases) check(kTable, c);
}

// A bare prefix and number separated by a blank is ordinary French; only the
// bracketed form may hold that blank.
TEST(RestoreText, OrdinaryFrenchIsNotReadAsPseudonyms) {
  const Case cases[] = {
      {"numéro 2", "voir la pièce numéro 2", "voir la pièce numéro 2", 0, {}},
      {"date 1", "à la date 1 du calendrier", "à la date 1 du calendrier", 0, {}},
      {"zone 3", "Zone 3 : parking", "Zone 3 : parking", 0, {}},
      {"personne 1 in capitals", "PERSONNE 1 A SIGNÉ", "PERSONNE 1 A SIGNÉ", 0, {}},
      {"unknown number, nothing listed", "la zone 9", "la zone 9", 0, {}},
      {"bracketed with a blank is still a pseudonym", "[numéro 2]", "RG 21/04567", 1, {}},
      {"bare with a hyphen is still a pseudonym", "Numéro-2", "RG 21/04567", 1, {}},
  };
  for (const Case& c : cases) check(kTable, c);
}

// Keys ignore letter case, so the later [personne_1] takes over from [PERSONNE_1]. Numbers are
// parsed, not compared as text: +4 means 4, while -1, 1a, a missing number and 4294967296, one
// past the 32-bit maximum, make an entry unusable. With an empty prefix 5 becomes cinq, and 12 is
// then listed as unknown because it matches the same form.
TEST(RestoreText, ReadsTheTablePseudonyms) {
  struct TableCase {
    const char* why;
    Entries table;
    Case text;
  } const cases[] = {
      {"same key in two cases: the later value wins",
       {{"[PERSONNE_1]", "c", {"premier"}}, {"[personne_1]", "c", {"second"}}},
       {"", "[PERSONNE_1]", "second", 1, {}}},
      {"longest value, the later one on a tie",
       {{"[P_1]", "c", {"abc", "été", "xy"}}},
       {"", "P_1", "été", 1, {}}},
      {"entry without values restores to nothing", {{"[P_1]", "c", {}}}, {"", "<[P_1]>", "<>", 1, {}}},
      {"blanks and repeated brackets around the table's pseudonym",
       {{" [[PERSONNE_3]] ", "c", {"v"}}},
       {"", "[PERSONNE_3]", "v", 1, {}}},
      {"plus sign in the table's number", {{"[PERSONNE_+4]", "c", {"v"}}}, {"", "PERSONNE_4", "v", 1, {}}},
      {"last underscore splits a prefix that holds one",
       {{"[NUMERO_D_ADHEREN_2]", "c", {"v"}}},
       {"", "[numero_d_adheren 2]", "v", 1, {}}},
      {"unreadable pseudonyms leave every text unchanged",
       {{"PERSONNE", "c", {"v"}}, {"[PERSONNE_]", "c", {"v"}}, {"[PERSONNE_-1]", "c", {"v"}},
        {"[PERSONNE_4294967296]", "c", {"v"}}, {"[PERSONNE_1a]", "c", {"v"}}},
       {"", "[PERSONNE_1] PERSONNE_4294967296", "[PERSONNE_1] PERSONNE_4294967296", 0, {}}},
      {"empty prefix matches any standalone number",
       {{"[_5]", "c", {"cinq"}}},
       {"", "page 12, article 5", "page 12, article cinq", 1, {"12"}}},
      {"longer prefix first",
       {{"[DATE_1]", "c", {"court"}}, {"[DATE_NAISSANCE_1]", "c", {"long"}}},
       {"", "DATE_NAISSANCE_1 et DATE_1", "long et court", 2, {}}},
      {"regex syntax in a prefix is literal", {{"[A.B_1]", "c", {"v"}}}, {"", "A.B_1 AxB_1", "v AxB_1", 1, {}}},
  };
  for (const TableCase& c : cases) {
    // The rows leave the inner name empty; the copy takes the outer one so that check can print
    // it.
    Case row = c.text;
    row.why = c.why;
    check(c.table, row);
  }
}

TEST(RestoreText, InvalidUtf8IsRefused) {
  // 0xC3 opens a two-byte sequence and 0x28 cannot continue it. The valid pseudonym in front does
  // not help: the text is refused as a whole, not restored in part.
  auto r = restore_text("[PERSONNE_1] \xC3\x28", kTable);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "Le texte à restaurer n'est pas un texte UTF-8 valide.");
}

TEST(RestoreText, PatternTooLargeForTheEngineIsReportedNotFatal) {
  // Far beyond what the system produces: thousands of distinct prefixes.
  Entries table;
  for (int i = 0; i < 6000; ++i) {
    std::string prefix;
    // Writes i in base 26, lowest digit first, which makes every prefix distinct: 0 gives A, 25
    // gives Z, 26 gives AB. The test for an empty prefix is what lets 0 produce a letter.
    for (int n = i; n > 0 || prefix.empty(); n /= 26) prefix.push_back(static_cast<char>('A' + n % 26));
    table.push_back({"[CHAMP" + prefix + "_1]", "c", {"v"}});
  }
  auto r = restore_text("[CHAMPA_1]", table);
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().starts_with("motif de restauration : ")) << r.error();
}

// Zoé has three characters in four bytes. Counting bytes would pick it over Zoe in either order;
// counting code points makes them tie, so the later one wins.
TEST(LongestByChars, CountsCodePointsAndPrefersTheLater) {
  EXPECT_EQ(longest_by_chars(std::vector<std::string>{"Zo\u00e9", "Zoe"}), "Zoe");
  EXPECT_EQ(longest_by_chars(std::vector<std::string>{"Zoe", "Zo\u00e9"}), "Zo\u00e9");
  EXPECT_EQ(longest_by_chars(std::vector<std::string>{"Zo\u00e9s", "Zoe"}), "Zo\u00e9s");
  EXPECT_EQ(longest_by_chars(std::vector<std::string>{}), "");
}

TEST(RestoreText, AccentClassWidensTheFiveVowels) {
  struct Row {
    char32_t c;
    std::string piece;
  } const rows[] = {
      {U'A', "[AÀÂ]"}, {U'E', "[EÉÈÊË]"}, {U'I', "[IÎÏ]"}, {U'O', "[OÔ]"}, {U'U', "[UÙÛÜ]"}, {U'N', "N"},
  };
  // Standard streams do not accept a char32_t since C++20, so the code point is printed as a
  // number.
  for (const Row& r : rows) EXPECT_EQ(accent_class(r.c), r.piece) << static_cast<std::uint32_t>(r.c);
}

TEST(RestoreText, EveryOccurrenceOfALongTextIsRestored) {
  std::string text;
  std::string expected;
  for (int i = 0; i < 20000; ++i) {
    text += "Le contrat de [PERSONNE_1] avec SOCIETE_2, page 3. ";
    expected += "Le contrat de Jean-Pierre Dupont avec Acme SARL, page 3. ";
  }
  auto r = restore_text(text, kTable);
  ASSERT_TRUE(r.has_value()) << r.error();
  // Two pseudonyms per sentence over 20000 rounds; "page 3" does not count, as no entry has that
  // prefix.
  EXPECT_EQ(r->replaced, 40000u);
  // A plain truth test keeps a failure from printing two texts of about a megabyte each.
  EXPECT_TRUE(r->text == expected);
}

}  // namespace
}  // namespace vq::table
