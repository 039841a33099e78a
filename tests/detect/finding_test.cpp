/*
 * Checks how a matched span of text becomes a Finding, and the category tables that go with it.
 * add_finding receives the whole text and a byte span, trims the span, applies a further word
 * check to persons, and then either appends one finding or leaves the vector as it was. The tests
 * follow that result through its value, offsets, ticked state and key. The last one covers the
 * lookups by category and the stop words.
 */
#include "vq/detect/finding.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vq::detect {
namespace {

struct AddCase {
  std::string text;  // the whole match
  Category category;
  std::optional<std::string> value;  // nullopt: nothing appended
  const char* why;
};

TEST(AddFinding, TrimsCutsAndRefuses) {
  // The person check works line by line on folded words. A first line made only of stop words
  // refuses the match, a later one cuts the value before it, and a line without words, such as
  // "12", decides nothing and is kept.
  const AddCase cases[] = {
      {"Jean Dupont.", Category::personne, "Jean Dupont", "trailing dot trimmed"},
      {"Dupont -", Category::personne, "Dupont", "blank and hyphen trimmed"},
      {" ,.-;: \u00a0", Category::email, std::nullopt, "only blanks and punctuation"},
      {"Audience publique", Category::personne, std::nullopt, "first line only stop words"},
      {"Le Tribunal", Category::personne, std::nullopt, "first line only stop words"},
      {"R\u00e9f\u00e9r\u00e9", Category::personne, std::nullopt, "stop word matched after folding"},
      {"REFERE", Category::personne, std::nullopt, "stop word matched after folding"},
      {"M. Le", Category::personne, std::nullopt, "one-letter word ignored, 'le' a stop word"},
      {"Marie Le", Category::personne, "Marie Le", "'marie' is no stop word"},
      {"Jean DUPONT \n  AUDIENCE PUBLIQUE", Category::personne, "Jean DUPONT",
       "cut before a stop-word line, white space before it removed"},
      {"Jean DUPONT\nParis", Category::personne, "Jean DUPONT\nParis", "second line has a name word"},
      {"Jean DUPONT\n12\nLe greffe", Category::personne, "Jean DUPONT\n12",
       "a line without words is passed over"},
      {"prud\u2019hommes", Category::personne, "prud\u2019hommes",
       "U+2019 splits the word into two non-stop words"},
      {"prud'hommes", Category::personne, std::nullopt, "with U+0027 it is one stop word"},
      {"Audience publique", Category::societe, "Audience publique", "the name check is for persons only"},
  };
  for (const AddCase& c : cases) {
    std::vector<Finding> findings;
    add_finding(findings, c.text, 0, c.text.size(), c.category, "r");
    if (!c.value) {
      EXPECT_TRUE(findings.empty()) << c.why << ": '" << c.text << "'";
      continue;
    }
    ASSERT_EQ(findings.size(), 1u) << c.why << ": '" << c.text << "'";
    EXPECT_EQ(findings[0].value, *c.value) << c.why;
    // Each span starts at 0 and none of the kept values loses its beginning, so the expected end
    // is the byte length of the value.
    EXPECT_EQ(findings[0].end, c.value->size()) << c.why;
  }
}

TEST(AddFinding, OffsetsAreIntoTheWholeText) {
  const std::string text = "Vu Jean Dupont. Fin";
  std::vector<Finding> findings;
  // The span [3, 15) includes the dot at byte 14. Trimming brings the end back to 14, and both
  // offsets still count from the start of the text, not of the match.
  add_finding(findings, text, 3, 15, Category::personne, "Nom");
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0],
            (Finding{"Jean Dupont", "Nom", "PERSONNE:jeandupont", 3, 14, true, Category::personne}));
  add_finding(findings, text, 5, 5, Category::personne, "Nom");
  add_finding(findings, text, 6, 5, Category::personne, "Nom");
  EXPECT_EQ(findings.size(), 1u) << "empty and reversed spans append nothing";
}

TEST(AddFinding, OnlyDatesStartUnticked) {
  for (std::size_t i = 0; i < 14; ++i) {
    const auto category = static_cast<Category>(i);
    std::vector<Finding> findings;
    // The same text has to pass for each category, the person check included, or the ticked state
    // could not be read below.
    add_finding(findings, "X12", 0, 3, category, "r");
    ASSERT_EQ(findings.size(), 1u) << category_key(category);
    EXPECT_EQ(findings[0].checked, category != Category::date) << category_key(category);
  }
}

TEST(AddFinding, Keys) {
  struct Case {
    const char* value;
    Category category;
    const char* key;
  } cases[] = {
      {"+33 6 12 34 56 78", Category::telephone, "TELEPHONE:0612345678"},
      {"0033 6 12 34 56 78", Category::telephone, "TELEPHONE:0612345678"},
      {"06.12.34.56.78", Category::telephone, "TELEPHONE:0612345678"},
      {"+33 (0)6 12 34 56 78", Category::telephone, "TELEPHONE:00612345678"},
      {"33", Category::telephone, "TELEPHONE:0"},
      {"7", Category::telephone, "TELEPHONE:7"},
      {"Jean-Pierre DUPONT", Category::personne, "PERSONNE:jeanpierredupont"},
      {"FR76 3000", Category::iban, "IBAN:fr763000"},
      {"L\u2019\u00c9T\u00c9", Category::lieu, "LIEU:lete"},
      {"\u00ab\u2026\u00bb", Category::identifiant, "NUMERO:"},
  };
  // A phone key keeps the digits and replaces a leading 33 or 0033 with 0, so three spellings of
  // one number share a key. In "+33 (0)6 12 34 56 78" the bracketed zero stays, which gives
  // 00612345678. Other keys fold case and accents and drop blanks and signs, so a value made only
  // of signs leaves the bare prefix.
  for (const Case& c : cases) {
    std::vector<Finding> findings;
    const std::string text = c.value;
    add_finding(findings, text, 0, text.size(), c.category, "r");
    ASSERT_EQ(findings.size(), 1u) << c.value;
    EXPECT_EQ(findings[0].key, c.key) << c.value;
  }
}

TEST(Category, TablesAndLookups) {
  EXPECT_EQ(category_key(Category::carte_bancaire), "carte_bancaire");
  EXPECT_EQ(category_prefix(Category::carte_bancaire), "CARTE");
  EXPECT_EQ(category_prefix(Category::identifiant), "NUMERO");
  EXPECT_EQ(category_label(Category::nir), "N\u00b0 de s\u00e9curit\u00e9 sociale");
  EXPECT_EQ(category_priority(Category::iban), 90);
  EXPECT_EQ(category_priority(Category::date), 30);
  EXPECT_EQ(category_noun(Category::societe), "soci\u00e9t\u00e9");
  EXPECT_EQ(category_noun(Category::email), "num\u00e9ro");
  for (std::size_t i = 0; i < kCategoryCount; ++i) {
    const auto c = static_cast<Category>(i);
    // The round trip would also fail if two categories had the same key, since a lookup can return
    // only one of them. The cast relies on the enumerators running from 0 without gaps.
    EXPECT_EQ(category_from_key(category_key(c)), c);
  }
  // The lookup does not fold case, and an unknown key gives nullopt instead of some default
  // category.
  EXPECT_EQ(category_from_key("Personne"), std::nullopt);
  EXPECT_EQ(PERSON_STOP_WORDS.front(), "audience");
  EXPECT_EQ(PERSON_STOP_WORDS.back(), "signification");
  // Entries are held in folded form, without accents. A plain apostrophe or a hyphen belongs to
  // the word, whereas U+2019 splits it in two.
  EXPECT_TRUE(is_person_stop_word("prud'hommes"));
  EXPECT_TRUE(is_person_stop_word("vice-president"));
}

}  // namespace
}  // namespace vq::detect
