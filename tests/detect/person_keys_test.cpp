/*
 * Checks how a name is split into given names and a surname key, and how the keys of several
 * findings about one person become one. Both results are folded to small letters without accents,
 * so different spellings can be compared. The second test gives a whole list of sources at once,
 * since a short name takes its key from a fuller one.
 */
#include "vq/detect/person_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vq::detect {
namespace {

TEST(PersonNameParts, GivenNamesAndSurnameKey) {
  struct Row {
    const char* why;
    const char* text;
    std::vector<std::string> given_names;
    std::optional<std::string> surname_key;
  };
  // The first long enough word in capitals is the surname and the words before it are the given
  // names. "JEAN DURAND" therefore gives the key "jean" and no given name.
  const std::vector<Row> rows = {
      {"words before the surname in capitals, folded", "Jean Pierre DURAND", {"jean", "pierre"}, "durand"},
      {"a hyphenated first name stays one word", "Jean-Pierre DURAND", {"jean-pierre"}, "durand"},
      {"an accented first name is folded", "Élodie MARTIN", {"elodie"}, "martin"},
      {"an initial counts as a given name", "J. Pierre DURAND", {"j.", "pierre"}, "durand"},
      {"no capitals: the last word is the surname", "Jean Durand", {"jean"}, "durand"},
      {"all capitals: the first word is the surname", "JEAN DURAND", {}, "jean"},
      {"one word of three characters: no surname, the last word's key", "M. DURAND", {}, "durand"},
      {"one word alone", "DURAND", {}, "durand"},
      {"words after the surname are not given names", "Jean DURAND Fils", {"jean"}, "durand"},
      {"white space of any kind separates words", "Jean\u00a0\nPierre  DURAND", {"jean", "pierre"}, "durand"},
      {"no word at all", "  ", {}, std::nullopt},
  };
  for (const Row& r : rows) {
    const PersonNameParts got = person_name_parts(r.text);
    EXPECT_EQ(got.given_names, r.given_names) << r.why << "\ntext: " << r.text;
    EXPECT_EQ(got.surname_key, r.surname_key) << r.why << "\ntext: " << r.text;
  }
}

TEST(UnifiedPersonKeys, OnlyPersonSourcesChange) {
  const std::vector<PersonKeySource> sources = {
      {Category::personne, "Jean Pierre DURAND", "PERSONNE:jeanpierredurand"},
      {Category::personne, "Jean DURAND", "PERSONNE:jeandurand"},
      {Category::manuel, "DURAND", "TEXTE:durand"},
      {Category::personne, "DURAND", "PERSONNE:durand"},
  };
  // There is one answer for each source, in the same order; the checks below rely on this.
  const std::vector<std::optional<std::string>> keys = unified_person_keys(sources);
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys[0], "PERSONNE:jeanpierredurand");
  // "Jean DURAND" and the lone "DURAND" take the key of "Jean Pierre DURAND". The manual entry
  // gets nullopt despite the same surname.
  EXPECT_EQ(keys[1], "PERSONNE:jeanpierredurand");
  EXPECT_EQ(keys[2], std::nullopt);
  EXPECT_EQ(keys[3], "PERSONNE:jeanpierredurand");
}

}  // namespace
}  // namespace vq::detect
