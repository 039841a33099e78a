// The pseudonym grammar: what is written, what is read back, and which
// prefix a finding's key numbers under.
#include "vq/detect/pseudonym.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace vq::detect {
namespace {

// The reader neither trims nor repairs. The whole text must be an opening bracket, a prefix in
// unaccented capitals that may hold underscores, an underscore, digits and a closing bracket; each
// refused row breaks that form in one place.
TEST(ReadPseudonym, TakesOnlyTheExactWrittenForm) {
  struct Case {
    std::string text;
    bool pseudonym;
    const char* why;
  };
  const std::vector<Case> cases = {
      {"[PERSONNE_3]", true, "a category prefix"},
      {"[NUM_DOSSIER_2]", true, "a profile field's code keeps its underscore"},
      {"[CARTE_BANCAIRE_12]", true, "several digits"},
      {"[Personne_3]", false, "lower-case letters"},
      {"[PERSONNE_3],", false, "a comma after"},
      {"[PERSONNE]", false, "no number"},
      {"[PERSONNE_]", false, "empty number"},
      {"[_3]", false, "empty prefix"},
      {"[PERSONNE_3a]", false, "a letter in the number"},
      {"[PERSONNE_+3]", false, "a sign before the number"},
      {" [PERSONNE_3]", false, "a blank before: the caller trims"},
      {"PERSONNE_3", false, "no brackets"},
      {"[PERSONNE 3]", false, "a blank for the underscore"},
      {"[\u00c9TAT_3]", false, "an accented letter in the prefix"},
      {"[", false, "one bracket"},
      {"", false, "empty text"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_pseudonym(c.text).has_value(), c.pseudonym) << c.why << ": " << c.text;
}

// A prefix may itself contain underscores, so only the last one can mark where the number starts.
// "[NUM_DOSSIER_12]" split at the first would give the prefix NUM, and "[__1]" leaves one
// underscore as its prefix.
TEST(ReadPseudonym, SplitsAtTheLastUnderscore) {
  struct Case {
    std::string text;
    std::string_view prefix;
    std::string_view number;
  };
  // The number stays text: the last row keeps its leading zeros and has more digits than a 64-bit
  // integer can hold.
  const std::vector<Case> cases = {
      {"[PERSONNE_3]", "PERSONNE", "3"},
      {"[NUM_DOSSIER_12]", "NUM_DOSSIER", "12"},
      {"[__1]", "_", "1"},
      {"[A_00123456789012345678901234567890]", "A", "00123456789012345678901234567890"},
  };
  for (const Case& c : cases) {
    const auto parts = read_pseudonym(c.text);
    // Stops the test here, because the lines below dereference `parts`.
    ASSERT_TRUE(parts) << c.text;
    EXPECT_EQ(parts->prefix, c.prefix) << c.text;
    EXPECT_EQ(parts->number, c.number) << c.text;
  }
}

TEST(FormatPseudonym, IsReadBackAsWritten) {
  for (const std::string_view prefix : {"PERSONNE", "NUM_DOSSIER", "CARTE"}) {
    // The greatest unsigned 64-bit value, 2^64 - 1: its twenty digits must come back unchanged.
    const std::string written = format_pseudonym(prefix, 18446744073709551615u);
    const auto parts = read_pseudonym(written);
    ASSERT_TRUE(parts) << written;
    EXPECT_EQ(parts->prefix, prefix);
    EXPECT_EQ(parts->number, "18446744073709551615");
  }
  EXPECT_EQ(format_pseudonym("PERSONNE", 1), "[PERSONNE_1]");
  for (const std::string_view prefix : PSEUDONYM_PREFIXES)
    EXPECT_TRUE(is_pseudonym_prefix(prefix)) << "every category's prefix can be written: " << prefix;
}

TEST(PseudonymPrefix, TakesAFieldCodeFromTheKeyElseTheCategory) {
  struct Case {
    const char* why;
    const char* key;
    Category category;
    std::string_view prefix;
  };
  // The part before the first colon is used only if it is not empty and is made of unaccented
  // capitals and underscores. Otherwise the category decides: "Num:123" falls back to NUMERO, and
  // "CODE2:x" to AJOUT, the prefix of Category::terme.
  const std::vector<Case> cases = {
      {"profile-field code", "NUM_DOSSIER:123", Category::identifiant, "NUM_DOSSIER"},
      {"category prefix in the key", "PERSONNE:dupont", Category::personne, "PERSONNE"},
      {"only the first colon counts", "REF:A:B", Category::identifiant, "REF"},
      {"lower case before the colon", "Num:123", Category::identifiant, "NUMERO"},
      {"colon first", ":123", Category::telephone, "TELEPHONE"},
      {"no colon", "dupont", Category::personne, "PERSONNE"},
      {"digit before the colon", "CODE2:x", Category::terme, "AJOUT"},
      {"accented letter before the colon", "ÉTAT:x", Category::lieu, "LIEU"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pseudonym_prefix(c.key, c.category), c.prefix) << c.why << ": key " << c.key;
  }
}

}  // namespace
}  // namespace vq::detect
