#include "vq/detect/user_fields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vq/detect/fields.h"

namespace vq::detect {
namespace {

TEST(UserFields, CodeOfALabel) {
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"Numéro d'adhérent", "NUMERO_D_ADHEREN"},       // cut to 16 characters
      {"N° client", "N_CLIENT"},                       // '°' separates runs
      {"Dossier 2024", "DOSSIER"},                     // digits separate and are dropped
      {"Référence – dossier", "REFERENCE_DOSSIE"},     // dash and blanks, then the cut
      {"2024", "CHAMP"},                               // no ASCII letter at all
      {"ABCDEFGHIJKLMNO PQ", "ABCDEFGHIJKLMNO"},       // the cut ends on '_', which goes
      {"l’été", "L_ETE"},                              // U+2019 read as an apostrophe
      {"Straße", "STRASSE"},                           // full upper-case mapping
  };
  for (const auto& [label, code] : rows) EXPECT_EQ(user_field_code(label), code) << "label: " << label;
}

TEST(UserFields, EntriesOfTheOptionList) {
  const TermList terms = {
      "champ\x1fNuméro d'adhérent| adhérent ",
      "champ\x1fMatricule|m",          // one letter in the words
      "champ\x1f|adhérent",            // empty label
      "champ\x1fMatricule",            // no bar
      "Champ\x1fMatricule|matricule",  // key in another case
      "personne\x1f" "Claire DURAND",  // not a field
      "champ\x1f" "Code | mot de passe | x",
      "champ\x1f  |  ",                // empty both sides
  };
  const std::vector<UserField> fields = user_field_entries(terms);
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_EQ(fields[0].label, "Numéro d'adhérent");
  EXPECT_EQ(fields[0].code, "NUMERO_D_ADHEREN");
  EXPECT_EQ(fields[0].words, "adhérent");
  EXPECT_EQ(fields[1].label, "Code");
  EXPECT_EQ(fields[1].code, "CODE");
  EXPECT_EQ(fields[1].words, "mot de passe | x");  // only the first bar splits
}

TEST(UserFields, WordsAreMatchedLiterally) {
  const std::string pattern = user_field_pattern("  n° (adh.)\u00a0carte*  ");
  const text::Regex* re = user_field_regex(intern_pattern(pattern));
  ASSERT_NE(re, nullptr);
  const std::string text = "N° (ADH.)   carte* : AB123";
  const auto m = re->find(text);
  ASSERT_TRUE(m);
  EXPECT_EQ(read_identifier_value(text, m->span().end), text.size());
  EXPECT_FALSE(re->is_match("n° xadhx carte"));  // '(' '.' ')' are not operators

  // Words ending on punctuation still end the label.
  const text::Regex* dossier = user_field_regex(intern_pattern(user_field_pattern("dossier n°")));
  ASSERT_NE(dossier, nullptr);
  const std::string letter = "Dossier n° 2024/118";
  const auto d = dossier->find(letter);
  ASSERT_TRUE(d);
  EXPECT_EQ(letter.substr(d->span().end), "2024/118");
}

TEST(UserFields, SameWordsShareOnePatternAndOneExpression) {
  const std::string_view a = intern_pattern(user_field_pattern("numéro adhérent"));
  const std::string_view b = intern_pattern(user_field_pattern("numéro   adhérent"));
  EXPECT_EQ(a.data(), b.data());
  EXPECT_EQ(user_field_regex(a), user_field_regex(b));
}

TEST(UserFields, FieldTooLargeForTheEngineIsSkipped) {
  std::string words;
  for (int i = 0; words.size() < 60'000; ++i) words += "mot" + std::to_string(i) + " ";
  const std::string_view pattern = intern_pattern(user_field_pattern(words));
  EXPECT_EQ(user_field_regex(pattern), nullptr);
  // The refusal is kept: asking again neither compiles nor aborts.
  const std::size_t cached = field_regex_cache_size();
  EXPECT_EQ(user_field_regex(pattern), nullptr);
  EXPECT_EQ(field_regex_cache_size(), cached);
}

}  // namespace
}  // namespace vq::detect
