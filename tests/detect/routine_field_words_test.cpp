// The label-word test may only rule out a field that cannot match: checked
// for every built-in field against texts written from every field's label.
#include "routine_field_words.h"

#include <gtest/gtest.h>

#include <random>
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

// The one reading of every field at once may rule out more than the reading
// of one field's words (words met only inside a longer word, or without the
// number words a weak field needs), never a field whose expression matches.
TEST(FieldWords, OneReadingForEveryFieldNeverRulesOutAFieldThatMatches) {
  std::string all;
  for (const Profile& p : PROFILES) {
    for (const ProfileField& f : p.fields) {
      const std::string label(f.label);
      const std::vector<std::string> texts = {
          label + " : AB-12345", "n\u00b0 de " + label + " 12345", text::to_upper(label) + " N\u00b0 12345",
          "r\u00e9f\u00e9rence d'" + label + "\n 12345", "(" + label + ") n\u00b0 12"};
      for (const std::string& t : texts) {
        all += t + "\n";
        const routine::FieldsInText fields = routine::fields_in(t);
        for (const Profile& q : PROFILES) {
          for (const ProfileField& g : q.fields) {
            EXPECT_TRUE(fields.may_match(g) || !profile_field_regex(g).is_match(t))
                << q.id << " " << g.code << " ruled out on: " << t;
          }
        }
      }
    }
  }
  // Every field's label in one text, before a number: none is ruled out.
  const routine::FieldsInText fields = routine::fields_in(all);
  for (const Profile& p : PROFILES) {
    for (const ProfileField& f : p.fields) EXPECT_TRUE(fields.may_match(f)) << p.id << " " << f.code;
  }
}

// Labels, number words and glue mixed at random: whatever stands around a
// field's words, the one reading rules out no field that matches.
TEST(FieldWords, OneReadingNeverRulesOutAFieldThatMatchesMixedText) {
  std::vector<std::string> pieces = {" ", "  ", "\n", ", ", ": ", "d'", "l\u2019", "de la ", "des ", "n\u00b0 ",
                                     "No. ", "num\u00e9ro ", "R\u00e9f. ", "code ", "12345", "AB-12", "(", "\u00bb",
                                     "-", "x", "\u00e9t\u00e9 "};
  for (const Profile& p : PROFILES) {
    for (const ProfileField& f : p.fields) {
      pieces.push_back(std::string(f.label));
      pieces.push_back(text::to_upper(f.code));
    }
  }
  std::mt19937 rng(18);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::uniform_int_distribution<std::size_t> glue(0, 20);
  for (int i = 0; i < 400; ++i) {
    std::string t;
    for (int n = 0; n < 8; ++n) t += pieces[n % 2 == 0 ? pick(rng) : glue(rng)];
    const routine::FieldsInText fields = routine::fields_in(t);
    for (const Profile& p : PROFILES) {
      for (const ProfileField& f : p.fields) {
        ASSERT_TRUE(fields.may_match(f) || !profile_field_regex(f).is_match(t)) << p.id << " " << f.code << ": " << t;
      }
    }
  }
}

struct InsideWordCase {
  const char* why;
  const char* text;
  const char* code;  // a field of the profile below
  const char* profile;
  bool may_occur;
};

TEST(FieldWords, WordsOnlyInsideALongerWordRuleTheFieldOut) {
  const std::vector<InsideWordCase> cases = {
      {"'ent' inside 'client' is no label", "Le client paie comptant.", "ENT", "enseignant", false},
      {"'ine' inside 'machine'", "La machine est en panne.", "INE", "enseignant", false},
      {"the same words standing alone", "Son ENT n\u00b0 12 et son INE 1234", "ENT", "enseignant", true},
      {"after an apostrophe", "l'ent n\u00b0 12", "ENT", "enseignant", true},
      {"accented first letter", "\u00c9tudiant n\u00b0 4", "ETUDIANT", "enseignant", true},
      {"a weak field's words without number words", "Le compte courant est cr\u00e9diteur.", "COMPTE",
       "expert_comptable", false},
      {"a weak field after number words", "num\u00e9ro de compte 123", "COMPTE", "expert_comptable", true},
      {"a weak field before number words", "compte, n\u00b0 123", "COMPTE", "expert_comptable", true},
      {"a strong field's words that go on as a longer word", "Les toques", "TOQUE", "avocat", false},
      {"a strong field's words alone", "Toque : C1234", "TOQUE", "avocat", true},
  };
  for (const InsideWordCase& c : cases) {
    const ProfileField* field = nullptr;
    for (const ProfileField& f : profile_by_id(c.profile)->fields) {
      if (f.code == c.code) field = &f;
    }
    ASSERT_NE(field, nullptr) << c.why;
    EXPECT_EQ(routine::fields_in(c.text).may_match(*field), c.may_occur) << c.why;
    if (!c.may_occur) {
      EXPECT_FALSE(profile_field_regex(*field).is_match(c.text)) << c.why;
    }
  }
}

TEST(FieldWords, FieldsOutsideTheCatalogueAreNeverRuledOut) {
  const ProfileField other{"X", "Autre", "introuvable", true};
  EXPECT_TRUE(routine::field_words_may_occur(other, "rien"));
  EXPECT_TRUE(routine::fields_in("rien").may_match(other));
}

}  // namespace
}  // namespace vq::detect
