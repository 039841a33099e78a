/*
 * Checks how resolve_doctype_and_profile turns a text and a list of terms into two results: a
 * classification with ids and labels, and settled options that point into the catalogue. Terms
 * such as doctype and profil are settings and are consumed on the way, while the user's own terms
 * pass through. The document type is settled by keyword score or by explicit id, and the profile
 * by field matches, explicit id or the type's default. The tables give the expected id for a text,
 * with nullopt where nothing may be chosen.
 */
#include "vq/detect/classification.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "option_terms.h"
#include "vq/detect/catalogue.h"

namespace vq::detect {
namespace {

using test::term;

std::string repeat(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// The user terms of settled options, as "category value".
std::vector<std::string> user_terms(const DetectionOptions& options) {
  std::vector<std::string> out;
  // Order is kept, so the comparisons below also check that settling the options does not reorder
  // the user's terms.
  for (const UserTerm& t : options.terms) out.push_back(std::string(category_key(t.category)) + " " + t.value);
  return out;
}

// No id maps to a null pointer, which is how the settled options show a missing type. An id that
// is given must exist in the catalogue, because the lookup result is dereferenced without a check.
const DocType* type_named(const std::optional<std::string>& id) { return id ? doctype_by_id(*id)->type : nullptr; }

// 700 characters without a keyword of any type.
const std::string kFiller = repeat("zz ", 240);

TEST(Classification, AutomaticTypeByKeywords) {
  struct Row {
    const char* why;
    std::string text;
    std::optional<std::string> sous_type;
  };
  // A type needs 5 points: a keyword wholly inside the first 700 characters gives 5, one elsewhere
  // 2, and repeats add nothing. kFiller is 240 × 3 = 720 characters, so what follows it is past
  // the prefix. In the straddling row 'mise en demeure' runs from 690 to 705, so the score is 2 +
  // 2 = 4 and no type is chosen. After 600 characters of filler it gives 5, and the later keyword
  // makes 7. The Cyrillic row ends at character 680 + 1 + 15 = 696, inside the prefix although it
  // is over 1300 bytes long.
  const std::vector<Row> rows = {
      {"one keyword in the first 700 characters scores 5", "Nous vous adressons une mise en demeure.",
       "mise_en_demeure"},
      {"one keyword beyond the prefix scores 2", kFiller + "une mise en demeure", std::nullopt},
      {"two keywords beyond the prefix score 4", kFiller + "mise en demeure, faute de quoi", std::nullopt},
      {"a keyword counts once however often it occurs", kFiller + repeat("mise en demeure. ", 10),
       std::nullopt},
      {"a keyword straddling the end of the prefix counts 2",
       std::string(kFiller, 0, 690) + "mise en demeure, faute de quoi", std::nullopt},
      {"prefix and body keywords add up", kFiller.substr(0, 600) + "mise en demeure; " + kFiller + "faute de quoi",
       "mise_en_demeure"},
      {"the prefix counts characters, not bytes", repeat("\u0436", 680) + " mise en demeure",
       "mise_en_demeure"},
      {"keywords are found in the folded text", "MISE EN DEMEURE", "mise_en_demeure"},
      {"keywords are substrings: 'itt' inside 'quittance'", "Voici la quittance.", "certificat_med"},
      {"letter formulas score 10, halved to 5: still chosen",
       "Madame, Monsieur,\nJe vous remercie.\nCordialement", "courrier"},
      {"an earlier type with an equal score beats the halved letter",
       "Madame, Monsieur,\nVoici la facture.\nCordialement", "facture"},
      {"assignation and conclusions tie on two shared keywords; assignation comes first",
       "Plaise au tribunal. Par ces motifs.", "assignation"},
      {"nothing at all", "", std::nullopt},
  };
  for (const Row& r : rows) {
    const ResolvedClassification got = resolve_doctype_and_profile(r.text, {term("doctype", "auto")});
    EXPECT_EQ(got.classification.sous_type, r.sous_type) << r.why << "\ntext: " << r.text;
    // The flag records that detection was asked for, so it is true even in the rows where no type
    // was found.
    EXPECT_TRUE(got.classification.auto_type) << r.why;
    EXPECT_EQ(got.options.doctype, type_named(r.sous_type)) << r.why;
    // A type's default profile applies only when a profil term asks for one, and these rows have
    // none.
    EXPECT_TRUE(got.options.profiles.empty()) << r.why;
    EXPECT_TRUE(got.options.terms.empty()) << r.why;
  }
}

TEST(Classification, ChosenTypeFillsAllTypeTexts) {
  const ResolvedClassification got =
      resolve_doctype_and_profile("Plaise au tribunal. Par ces motifs.", {term("doctype", "auto")});
  const DocClassification& c = got.classification;
  // The type fields hold the family here, and the sous_type fields hold the document type within
  // it.
  EXPECT_EQ(c.type_id, "juridique");
  EXPECT_EQ(c.type_label, "Juridique");
  EXPECT_EQ(c.sous_type, "assignation");
  EXPECT_EQ(c.sous_type_label, "Assignation");
  EXPECT_TRUE(c.resume && c.resume->starts_with("Les parties, avocats, huissiers"));
  EXPECT_FALSE(c.profil);
  EXPECT_FALSE(c.auto_profil);
}

TEST(Classification, NoTypeLeavesAllTypeTextsOut) {
  // After the filler a keyword is past the prefix and adds only 2 points, too few for a type.
  const ResolvedClassification got = resolve_doctype_and_profile(kFiller + "bail", {term("doctype", "auto")});
  DocClassification expected;
  expected.auto_type = true;
  // Comparing whole objects makes the test fail on a stray label or summary, not just on a wrong
  // id.
  EXPECT_EQ(got.classification, expected);
  EXPECT_EQ(got.options.doctype, nullptr);
  EXPECT_TRUE(got.options.profiles.empty());
  EXPECT_TRUE(got.options.terms.empty());
}

TEST(Classification, ExplicitTypeIds) {
  struct Row {
    const char* why;
    std::string value;
    std::optional<std::string> sous_type;
  };
  const std::vector<Row> rows = {
      {"a known id is kept without looking at the text", "bail", "bail"},
      {"the value is trimmed", "  bail ", "bail"},
      {"an unknown id gives no type", "inconnu", std::nullopt},
      {"ids are case-sensitive", "Bail", std::nullopt},
  };
  for (const Row& r : rows) {
    const TermList terms = {term("personne", "Dupont"), term("doctype", r.value)};
    // Under 'auto' this text gives 'assignation'. Getting 'bail' therefore shows that the text was
    // not consulted, and getting no type for an unknown id shows that there is no fallback to
    // detection.
    const ResolvedClassification got = resolve_doctype_and_profile("Plaise au tribunal.", terms);
    EXPECT_EQ(got.classification.sous_type, r.sous_type) << r.why;
    EXPECT_FALSE(got.classification.auto_type) << r.why;
    EXPECT_EQ(user_terms(got.options), (std::vector<std::string>{"personne Dupont"})) << r.why;
    EXPECT_EQ(got.options.doctype, type_named(r.sous_type)) << r.why << "\nan unknown id leaves no type";
  }
}

TEST(Classification, AutomaticProfile) {
  const std::string avocat_twice = "RG : 21/01234, n° de minute : 456";
  // RG five times is capped at 3; CRPCEN twice and the formality number twice make 4.
  const std::string capped = repeat("RG : 21/01234. ", 5) + repeat("CRPCEN 1234. N° de formalité : 55. ", 2);
  struct Row {
    const char* why;
    std::string text;
    TermList terms;
    std::optional<std::string> profil;
    // True when the profil term that counts is 'auto', whether or not a profile was found.
    bool auto_profil;
  };
  // A profile needs 2 points. The first text has one RG match and one MINUTE match, which is just
  // enough. In the capped text RG matches 5 times but counts 3, while the two notaire fields give
  // 2 + 2 = 4; without the cap avocat would win by 5 to 4.
  const std::vector<Row> rows = {
      {"two field matches choose the profile", avocat_twice, {term("profil", "auto")}, "avocat", true},
      {"one field match is not enough", "RG : 21/01234", {term("profil", "auto")}, std::nullopt, true},
      {"each field counts at most 3", capped, {term("profil", "auto")}, "notaire", true},
      {"switched-off fields still count", avocat_twice,
       {term("champs_off", "RG,MINUTE"), term("profil", "auto")}, "avocat", true},
      {"below 2, the chosen type's default profile",
       "Je demande la saisine du médiateur de l'énergie.",
       {term("doctype", "auto"), term("profil", "auto")}, "mediateur", true},
      {"below 2 and no type: no profile", "Bonjour.", {term("doctype", "auto"), term("profil", "auto")},
       std::nullopt, true},
      {"no profil term: no profile even when the type names one",
       "Je demande la saisine du médiateur de l'énergie.", {term("doctype", "auto")}, std::nullopt, false},
      {"an explicit id is kept", "Bonjour.", {term("profil", "notaire")}, "notaire", false},
      {"an unknown explicit id gives no profile", avocat_twice, {term("profil", "astronaute")}, std::nullopt,
       false},
      {"only the first profil term is read", avocat_twice, {term("profil", "rh"), term("profil", "auto")}, "rh",
       false},
  };
  for (const Row& r : rows) {
    const ResolvedClassification got = resolve_doctype_and_profile(r.text, r.terms);
    EXPECT_EQ(got.classification.profil, r.profil) << r.why << "\ntext: " << r.text;
    EXPECT_EQ(got.classification.auto_profil, r.auto_profil) << r.why;
    EXPECT_EQ(got.classification.profil_label.has_value(), r.profil.has_value()) << r.why;
  }
}

TEST(Classification, SettledOptions) {
  // Settings and user terms are mixed so that the test shows both sides: settings leave the list,
  // and the remaining terms keep their order.
  const TermList terms = {
      "Dupont",
      term("profil", "avocat"),
      term("doctype", "auto"),
      term("lieu", "Lyon"),
      term("profil", "notaire"),
      term("champ", "Dossier|dossier n°"),
      term("doctypes", "x"),
  };
  const ResolvedClassification got = resolve_doctype_and_profile("Plaise au tribunal.", terms);
  // An unknown key reads as a plain term; only the first profil setting counts.
  EXPECT_EQ(user_terms(got.options), (std::vector<std::string>{"terme Dupont", "lieu Lyon", "terme x"}));
  ASSERT_EQ(got.options.fields.size(), 1u);
  // The part of the champ value before the bar becomes the label of the custom field.
  EXPECT_EQ(got.options.fields[0].label, "Dossier");
  // Assignation and conclusions share this keyword and tie at 5 points, so the earlier type is
  // taken.
  EXPECT_EQ(got.options.doctype, doctype_by_id("assignation")->type);
  EXPECT_EQ(got.options.profiles, (std::vector<const Profile*>{profile_by_id("avocat")}));
  EXPECT_EQ(got.classification.profil_label, "Avocat");
}

}  // namespace
}  // namespace vq::detect
