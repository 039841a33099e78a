// The two catalogue answers: members in alphabetical order, every profile
// and type, and the words a field's pattern announces.
#include <gtest/gtest.h>

#include "catalogue_words.h"
#include "command_harness.h"

namespace vq::commands::test {
namespace {

// Needs ordered_json, which keeps members as they stand in the text. The plain json type sorts its
// keys and would hide a wrong order.
std::vector<std::string> keys_in_order(const nlohmann::ordered_json& object) {
  std::vector<std::string> out;
  for (const auto& [key, value] : object.items()) out.push_back(key);
  return out;
}

// Each row pairs a pattern with the words drawn from it. In the row with "num", the C++ text "\\s"
// is the pattern \s and drops, as does the star, while \. leaves its point: the first alternative
// gives "n°." and the second "num".
TEST(CatalogueWords, Table) {
  struct Case {
    const char* pattern;
    const char* words;
    const char* why;
  } cases[] = {
      {"tva(?:[ ]+intracommunautaire)?", "tva intracommunautaire", "group and class of a blank"},
      {"(?:adh[ée]rent[ ]+)?oga", "adhérent oga", "an accented first letter of a class"},
      {"bulletin(?:[ ]+de[ ]+(?:paie|salaire))?", "bulletin de paie, salaire", "the split ignores parentheses"},
      {"a|b", "", "one-byte words are dropped"},
      {"ab|ab", "ab", "a word kept once"},
      {"n\\s*°\\.?|num\\d+", "n°., num", "escaped letters drop, an escaped point stays"},
      {"[^x]yz|[^]qq", "xyz, qq", "a class's first character that is not ^; an empty class gives nothing"},
      {"ab(|cd(?", "ab, cd", "an opening at the end ends the alternative"},
      {"  dossier   n  |x\\", "dossier n", "blanks collapse, a final backslash drops"},
      {"x[ab", "xa", "a class to the end of the alternative"},
  };
  // The reason and the pattern are printed with a failure, since all the rows share this one line.
  for (const Case& c : cases) EXPECT_EQ(field_words(c.pattern), c.words) << c.why << ": " << c.pattern;
}

TEST(Catalogues, Profiles) {
  Harness h(Engine::none);
  const auto a = h.call("profils");
  ASSERT_TRUE(a);
  const auto profiles = nlohmann::ordered_json::parse(*a);
  // The count is exact, so adding or removing a profile means changing it here.
  ASSERT_EQ(profiles.size(), 19u);
  EXPECT_EQ(profiles.back().at("id"), "mediateur");
  for (const auto& p : profiles) {
    EXPECT_EQ(keys_in_order(p), (std::vector<std::string>{"fields", "id", "label", "summary", "term"}));
    // The term is the word "profil", the byte 0x1f and the profile's id, so it changes with the
    // id.
    EXPECT_EQ(p.at("term"), "profil\x1f" + p.at("id").get<std::string>());
    for (const auto& f : p.at("fields")) {
      EXPECT_EQ(keys_in_order(f), (std::vector<std::string>{"code", "label", "mots"}));
    }
  }
}

TEST(Catalogues, DocumentTypes) {
  Harness h(Engine::none);
  const auto a = h.call("types_documents");
  ASSERT_TRUE(a);
  const auto families = nlohmann::ordered_json::parse(*a);
  ASSERT_EQ(families.size(), 10u);
  std::size_t types = 0;
  // Collects, in catalogue order, the types whose profile is null. A type that gains or loses its
  // profile changes this list and fails the last check.
  std::vector<std::string> without_profile;
  for (const auto& f : families) {
    EXPECT_EQ(keys_in_order(f), (std::vector<std::string>{"id", "label", "subtypes"}));
    for (const auto& t : f.at("subtypes")) {
      ++types;
      EXPECT_EQ(keys_in_order(t), (std::vector<std::string>{"dates_all", "id", "label", "profile", "summary"}));
      if (t.at("profile").is_null()) without_profile.push_back(t.at("id"));
    }
  }
  EXPECT_EQ(types, 35u);
  EXPECT_EQ(without_profile, (std::vector<std::string>{"cr_reunion", "courrier"}));
}

}  // namespace
}  // namespace vq::commands::test
