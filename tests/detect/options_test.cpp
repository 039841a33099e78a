/*
 * Checks how option terms are read, from splitting one entry to turning settings into a document
 * type, date parts or field names. An entry is a key, the separator U+001F and a value; the
 * lookups walk a list of such entries and take the first one with their key. Entries that lack the
 * separator or carry an unknown key are in the tables too, since they must give a defined answer.
 */
#include "vq/detect/options.h"

#include <gtest/gtest.h>

#include "option_terms.h"
#include "vq/detect/catalogue.h"

namespace vq::detect {
namespace {

using test::term;

// The split is at the first separator. A key that is not a user-term key is dropped and its value
// kept as a plain term, so "iban" with "FR76" gives "FR76". The literal "a\x1f" "b" is written in
// two pieces because the hex escape would otherwise take the b as one more digit.
TEST(Options, ParseTerm) {
  struct Case {
    std::string term;
    Category category;
    const char* value;
    const char* why;
  } cases[] = {
      {"\x1f", Category::terme, "", "separator alone"},
      {term("personne", "  Jean  "), Category::personne, "Jean", "known key, value trimmed"},
      {term("Personne", "Jean"), Category::terme, "Jean", "keys are case-sensitive"},
      {term("iban", "FR76"), Category::terme, "FR76", "not a user-term key"},
      {term("email", "a@b.fr"), Category::email, "a@b.fr", "last key of the list"},
      {"  Dupont ", Category::terme, "Dupont", "no separator: whole text trimmed"},
      {term("lieu", "a\x1f" "b"), Category::lieu, "a\x1f" "b", "a further separator belongs to the value"},
  };
  for (const auto& c : cases) {
    const auto [category, value] = parse_term(c.term);
    EXPECT_EQ(category, c.category) << c.why;
    EXPECT_EQ(value, c.value) << c.why;
  }
}

TEST(Options, OptionValueAndSettings) {
  const TermList terms = {"doctype", term("profil", " avocat "), term("profil", "rh"),
                          term("doctype", "   "), term("champ", "x|y")};
  EXPECT_EQ(option_value(terms, "profil"), "avocat") << "first one wins, trimmed";
  // The search goes on to the later entry that has a separator; its blank value is trimmed to an
  // empty string, which differs from the nullopt of an absent key.
  EXPECT_EQ(option_value(terms, "doctype"), "") << "a bare 'doctype' term has no separator";
  EXPECT_EQ(option_value(terms, "dates"), std::nullopt);

  EXPECT_TRUE(is_setting_term(term("dates", "")));
  EXPECT_TRUE(is_setting_term(term("champs_off", "RG")));
  EXPECT_FALSE(is_setting_term("dates"));
  EXPECT_FALSE(is_setting_term(term("personne", "Jean")));
  EXPECT_FALSE(is_setting_term(term("Dates", "")));
}

TEST(Options, DoctypeOption) {
  // Both sides are pointers, so the result must be the catalogue's own entry, not an equal copy.
  EXPECT_EQ(doctype_option({term("doctype", " bail ")}), doctype_by_id("bail")->type);
  EXPECT_EQ(doctype_option({term("doctype", "auto")}), nullptr);
  EXPECT_EQ(doctype_option({term("doctype", "")}), nullptr);
  EXPECT_EQ(doctype_option({term("doctype", "inconnu"), term("doctype", "bail")}), nullptr)
      << "only the first doctype term counts";
  EXPECT_EQ(doctype_option({}), nullptr);
}

// The three flags are day, month and year, set by the letters j, m and a; N is for birth dates and
// A for the others. An item sets all three flags at once: in "A=m;A=j" the second leaves the day
// alone, not day and month.
TEST(Options, DatesOption) {
  constexpr DateParts all{true, true, true};
  constexpr DateParts none{false, false, false};
  struct Case {
    std::optional<std::string> value;  // nullopt: no "dates" term
    DateParts birth;
    DateParts other;
    const char* why;
  } cases[] = {
      {std::nullopt, all, all, "no setting: everything masked"},
      {"N=;A=jma", none, all, "empty letters clear the birth parts"},
      {"A=a", all, {false, false, true}, "year only for other dates"},
      {"X=j", all, all, "unknown name ignored"},
      {"NA=j", all, all, "names longer than one byte ignored"},
      {" N =jm", {true, true, false}, all, "the name is trimmed"},
      {"Nja", all, all, "no '=' at all"},
      {"A=m;A=j", all, {true, false, false}, "a later item replaces an earlier one"},
      {"N=maj x", {true, true, true}, all, "any order, other characters ignored"},
      {"N=J", none, all, "letters are lower case"},
  };
  for (const auto& c : cases) {
    TermList terms;
    if (c.value) terms.push_back(term("dates", *c.value));
    const DateOptions got = dates_option(terms);
    EXPECT_EQ(got.birth, c.birth) << c.why;
    EXPECT_EQ(got.other, c.other) << c.why;
  }
}

// Pieces are trimmed and put in capitals, accented letters included, and empty ones are dropped.
TEST(Options, SplitDisabledFields) {
  EXPECT_EQ(split_disabled_fields("rg, Toque ,,"), (std::vector<std::string>{"RG", "TOQUE"}));
  EXPECT_EQ(split_disabled_fields(",,"), std::vector<std::string>{});
  EXPECT_EQ(split_disabled_fields("\u00e9crou"), std::vector<std::string>{"\u00c9CROU"});
  EXPECT_EQ(split_disabled_fields(""), std::vector<std::string>{});
}

}  // namespace
}  // namespace vq::detect
