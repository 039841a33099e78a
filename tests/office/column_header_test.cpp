#include "workbook/column_header.h"

#include <gtest/gtest.h>

#include <optional>

#include "vq/text/unicode.h"

namespace vq::office {
namespace {

using detect::Category;

// The folded form headers are compared in: decomposed, marks dropped, lower
// case, U+2019 as an apostrophe, and nothing else removed. The dotted
// capital I loses its dot before it is lower-cased.
TEST(ColumnHeader, FoldedForm) {
  EXPECT_EQ(text::fold_text(" N\u00b0 S\u00c9CU\u2019 \u00c7a-1 \u0130 :*"), " n\u00b0 secu' ca-1 i :*");
  EXPECT_EQ(text::fold_text("Stra\u00dfe \u1e9e"), "stra\u00dfe \u00df");
}

TEST(ColumnHeader, Categories) {
  const struct {
    const char* header;
    std::optional<Category> category;
  } cases[] = {
      {"Date de naissance", Category::date},
      {"N\u00e9 le", Category::date},
      {"N\u00e9e le", Category::date},
      {"Lieu de naissance", Category::lieu},
      {"Date et lieu de naissance", Category::lieu},  // "lieu" keeps it from the date rule
      {"Nom de naissance", Category::personne},       // a person header keeps it from the date rule
      {"Lieu", std::nullopt},
      {"N\u00e9(e) le", std::nullopt},
      {"Nom :", Category::personne},
      {"NOM*", Category::personne},
      {"  Pr\u00e9noms  ", Category::personne},
      {"Salari\u00e9(e)", Category::personne},
      {"Nom d\u2019usage", Category::personne},
      {"Nom du client", std::nullopt},
      {"T\u00e9l.*", Category::telephone},
      {"N\u00b0 t\u00e9l", Category::telephone},
      {"Portable pro", Category::telephone},
      {"GSM", Category::telephone},
      {"Fixe", Category::telephone},
      {"Adresse e-mail", Category::email},
      {"Adresse mail", Category::email},  // not an address: the address rule asks for the whole header
      {"Courriel :", Category::email},
      {"Adresse", Category::adresse},
      {"Adresse du domicile", Category::adresse},
      {"Adresse de livraison", std::nullopt},
      {"Code postal", Category::lieu},
      {"CP", Category::lieu},
      {"Ville de r\u00e9sidence", Category::lieu},
      {"Ville natale", std::nullopt},
      {"N\u00b0 SS", Category::nir},
      {"NSS", Category::nir},
      {"N\u00b0 s\u00e9cu", Category::nir},
      {"N\u00b0 de s\u00e9cu", std::nullopt},
      {"Num\u00e9ro de s\u00e9curit\u00e9 sociale", Category::nir},
      {"RIB", Category::iban},
      {"IBAN", Category::iban},
      {"Attribution", Category::iban},  // "rib" inside a longer word
      {"Avenir", Category::nir},        // "nir" inside a longer word
      {"SIREN", Category::siret},
      {"Plaque d'immatriculation", Category::plaque},
      {"Nationalit\u00e9", Category::nationalite},
      {"Matricule", Category::identifiant},
      {"R\u00e9f\u00e9rence client", Category::identifiant},
      {"N\u00b0 dossier", Category::identifiant},
      {"R\u00e9f\u00e9rence", std::nullopt},
      {"", std::nullopt},
      {" *:. ", std::nullopt},
      {"Montant", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(classify_column_header(c.header), c.category) << c.header;
}

}  // namespace
}  // namespace vq::office
