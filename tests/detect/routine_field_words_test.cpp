// The label-word test may only rule out a field that cannot match: checked
// for every built-in field against texts written from every field's label.
#include "routine_field_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vq/detect/fields.h"
#include "vq/text/unicode.h"

namespace vq::detect {
namespace {

TEST(FieldWords, NeverRulesOutAFieldThatMatches) {
  std::vector<std::string> texts;
  for (const Profile& p : PROFILES) {
    for (const ProfileField& f : p.fields) {
      texts.push_back(std::string(f.label) + " : AB-12345");
      texts.push_back("n° de " + std::string(f.label) + " : 12345");
      texts.push_back(text::to_upper(f.label) + " N° 12345");
      texts.push_back(std::string(f.code) + " : 12345");
    }
  }
  std::size_t matches = 0;
  std::size_t ruled_out = 0;
  for (const Profile& p : PROFILES) {
    for (const ProfileField& f : p.fields) {
      for (const std::string& t : texts) {
        const bool may_occur = routine::field_words_may_occur(f, t);
        const bool matched = profile_field_regex(f).is_match(t);
        matches += matched ? 1 : 0;
        ruled_out += may_occur ? 0 : 1;
        EXPECT_TRUE(may_occur || !matched) << p.id << " " << f.code << " ruled out on: " << t;
      }
    }
  }
  // The texts exercise both sides: fields found, and fields ruled out.
  EXPECT_GT(matches, 500u);
  EXPECT_GT(ruled_out, 50000u);
}

TEST(FieldWords, FieldsOutsideTheCatalogueAreNeverRuledOut) {
  const ProfileField other{"X", "Autre", "introuvable", true};
  EXPECT_TRUE(routine::field_words_may_occur(other, "rien"));
}

}  // namespace
}  // namespace vq::detect
