/*
 * Pins the built-in tables, document types grouped in families and profiles with their fields,
 * against hand-written totals and sample entries. The count tests walk the tables from end to end
 * and also check rules that hold across entries, such as folded keywords and profile ids that
 * resolve. The entry tests go through doctype_by_id and profile_by_id, so they cover the lookups
 * as well as the stored text. Adding or removing an entry in a table means updating the totals
 * here.
 */
#include "vq/detect/catalogue.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "vq/text/unicode.h"

namespace vq::detect {
namespace {

TEST(Catalogue, DocTypeCounts) {
  // The position in this array is the position of the family in DOC_FAMILIES, so adding or
  // reordering families means changing it too. The ten counts add up to the 35 types expected
  // below.
  const std::size_t expected_types[] = {14, 4, 3, 3, 2, 2, 2, 2, 2, 1};
  std::size_t types = 0;
  std::size_t keywords = 0;
  std::set<std::string_view> ids;
  for (std::size_t i = 0; i < DOC_FAMILIES.size(); ++i) {
    EXPECT_EQ(DOC_FAMILIES[i].types.size(), expected_types[i]) << DOC_FAMILIES[i].id;
    for (const DocType& t : DOC_FAMILIES[i].types) {
      ++types;
      keywords += t.keywords.size();
      ids.insert(t.id);
      for (const std::string_view k : t.keywords) {
        // Classification looks for these keywords in folded text, so one stored with an accent or
        // a capital could not match.
        EXPECT_EQ(text::fold_text(k), k) << "keywords are stored folded: " << t.id;
      }
      if (t.profile) {
        EXPECT_NE(profile_by_id(*t.profile), nullptr) << t.id;
      }
    }
  }
  EXPECT_EQ(types, 35u);
  // The set drops repeats, so a duplicated id would give fewer than 35 here while the type count
  // stayed right.
  EXPECT_EQ(ids.size(), 35u) << "type ids are unique";
  EXPECT_EQ(keywords, 189u);
}

TEST(Catalogue, DocTypeEntries) {
  const auto contrat = doctype_by_id("contrat");
  ASSERT_TRUE(contrat);
  EXPECT_EQ(contrat->family->id, "juridique");
  EXPECT_EQ(contrat->type->summary,
            "Les parties sont masqu\u00e9es : noms, soci\u00e9t\u00e9s, num\u00e9ros SIREN, "
            "adresses, coordonn\u00e9es, r\u00e9f\u00e9rence du contrat. Les dates de signature, "
            "les clauses et les montants restent lisibles.");
  EXPECT_EQ(contrat->type->keywords.back(), "ci-apres denomme");

  const auto technique = doctype_by_id("technique");
  ASSERT_TRUE(technique) << "a family id that is also a type id";
  EXPECT_EQ(technique->family->id, "technique");
  EXPECT_EQ(technique->type->profile, "informatique");

  const auto courrier = doctype_by_id("courrier");
  ASSERT_TRUE(courrier);
  EXPECT_EQ(courrier->type->profile, std::nullopt);
  EXPECT_EQ(doctype_by_id("cr_reunion")->type->profile, std::nullopt);
  EXPECT_EQ(doctype_by_id("reclamation")->type->profile, "mediateur");
  EXPECT_EQ(courrier->type->keywords[0], "madame, monsieur");
  EXPECT_EQ(courrier->type->keywords[5], "a :");
  EXPECT_EQ(doctype_by_id("pv_constat")->type->label,
            "Proc\u00e8s-verbal (constat, r\u00e9union, infraction)");
  EXPECT_TRUE(doctype_by_id("decision")->type->dates_all);
  EXPECT_FALSE(doctype_by_id("contrat")->type->dates_all);

  // The lookup neither trims nor ignores case. 'juridique' is a family id without being a type id,
  // unlike 'technique' above, and 'auto' is a setting value that classification handles, not an
  // entry.
  for (const char* missing : {"Contrat", "contrat ", "auto", "", "juridique"}) {
    EXPECT_FALSE(doctype_by_id(missing)) << "'" << missing << "'";
  }
}

TEST(Catalogue, ProfileCounts) {
  std::size_t fields = 0;
  std::size_t both_flags = 0;
  for (const Profile& p : PROFILES) {
    fields += p.fields.size();
    EXPECT_EQ(p.dates_checked, p.court_towns) << p.id << ": the two flags go together";
    if (p.dates_checked) ++both_flags;
    for (const ProfileField& f : p.fields) {
      EXPECT_EQ(text::to_upper(f.code), f.code) << p.id;
    }
  }
  EXPECT_EQ(PROFILES.size(), 19u);
  EXPECT_EQ(fields, 141u);
  EXPECT_EQ(both_flags, 4u);
}

TEST(Catalogue, ProfileEntries) {
  const Profile* avocat = profile_by_id("avocat");
  ASSERT_NE(avocat, nullptr);
  EXPECT_EQ(avocat->fields.size(), 12u);
  EXPECT_EQ(avocat->fields[1].code, "RG");
  EXPECT_EQ(avocat->fields[1].label, "Num\u00e9ro RG");
  EXPECT_EQ(avocat->fields[1].pattern, "r\\.?g\\.?|r[\u00e9e]pertoire[ ]+g[\u00e9e]n[\u00e9e]ral");
  EXPECT_TRUE(avocat->fields[1].strong);
  EXPECT_FALSE(avocat->fields[3].strong);
  EXPECT_EQ(avocat->summary,
            "Toque, RG, parquet, minute, r\u00f4le, Compte CARPA, instruction, pourvoi, PV, "
            "plainte, \u00e9crou, affaire ; dates cochées, villes des juridictions.");

  const Profile* mediateur = profile_by_id("mediateur");
  ASSERT_NE(mediateur, nullptr);
  // Comparing addresses shows that the lookup returns a pointer into PROFILES and not to a copy;
  // index 18 is the last of the 19 entries.
  EXPECT_EQ(mediateur, &PROFILES[18]);
  EXPECT_EQ(mediateur->label, "M\u00e9diateur et conciliateur");

  const Profile* formateur = profile_by_id("formateur");
  EXPECT_EQ(formateur->fields[0].pattern,
            "d[\u00e9e]claration[ ]+d['\u2019]activit[\u00e9e]|nda")
      << "both apostrophes, as written";
  EXPECT_EQ(profile_by_id("informatique")->fields[2].pattern,
            "cl[\u00e9e][ ]+(?:d['\u2019])?api|api[ _-]?key|token|jeton");

  for (const char* missing : {"Avocat", "avocat ", "auto", ""}) {
    EXPECT_EQ(profile_by_id(missing), nullptr) << "'" << missing << "'";
  }
}

}  // namespace
}  // namespace vq::detect
