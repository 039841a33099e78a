// The smaller classes of personal data found in correspondence, claims,
// invoices and civil-status extracts: each table gives the forms, then the
// look-alikes that must still find nothing of the class.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vq/detect/detect.h"

namespace vq::detect {
namespace {

// What a row compares of a finding. The member order is also the brace order in the tables, so
// `{"GB482KT", "…", true}` reads as value, reason, checked.
struct Found {
  std::string value;
  std::string reason;
  bool checked;
  // Equality covers all three members, so a row fails when the right text is found for another
  // reason or with another tick state.
  bool operator==(const Found&) const = default;
};

// Lets the test framework print a mismatch readably. Only the unticked state is spelled out, as
// nearly all rows expect a ticked finding.
std::ostream& operator<<(std::ostream& out, const Found& f) {
  return out << "« " << f.value << " » " << f.reason << (f.checked ? "" : " (unticked)");
}

// Runs the whole block detection with default options and keeps one category. An empty result
// therefore means "nothing of this class": the same text may still give findings of another class,
// which no row here would notice. The order is that of detect_block, and the expected lists must
// follow it.
std::vector<Found> found_in(std::string_view text, Category category) {
  std::vector<Found> out;
  for (const Finding& f : detect_block(text, {})) {
    if (f.category == category) out.push_back({f.value, f.reason, f.checked});
  }
  return out;
}

struct Row {
  const char* why;
  std::string text;
  std::vector<Found> expected;
};

// EXPECT rather than ASSERT, so that a failing row does not hide the ones after it; `why` and the
// text tell which row it was.
void expect_rows(const std::vector<Row>& rows, Category category) {
  for (const Row& r : rows) EXPECT_EQ(found_in(r.text, category), r.expected) << r.why << "\ntext: " << r.text;
}

const std::string kBirth = "Date de naissance";
const std::string kDate = "Format de date";

// The compact form stands on its own, but must end where the code ends: one more letter, as in
// GB482KTX, and nothing is expected. The old form needs a word for a vehicle before it: the same
// "2587 TX 33" counts after "voiture" and not after "lot".
TEST(SmallClasses, LicencePlates) {
  expect_rows(
      {
          {"without separators", "véhicule GB482KT", {{"GB482KT", "Format d'immatriculation (AA123AA)", true}}},
          {"the old format after its vehicle", "la voiture immatriculée 2587 TX 33 a reculé",
           {{"2587 TX 33", "Format d'immatriculation ancien (1234 AB 56)", true}}},
          {"still: with its separators", "AB-123-CD", {{"AB-123-CD", "Format d'immatriculation (AA-123-AA)", true}}},
          {"the letters I and O are never used", "réf. IO123AB", {}},
          {"part of a longer code", "GB482KTX", {}},
          {"the old format without a vehicle is a time", "rendez-vous à 14 H 30", {}},
          {"the old format without a vehicle", "lot 2587 TX 33", {}},
      },
      Category::plaque);
}

// A plus sign and digits are not enough: "+12 34" has four digits and gives nothing. A French
// number must keep its own reason instead of falling under the international one.
TEST(SmallClasses, InternationalTelephoneNumbers) {
  expect_rows(
      {
          {"Senegal", "tél. +221 77 123 45 67", {{"+221 77 123 45 67", "Format de numéro international", true}}},
          {"Vietnam", "+84 912 345 678", {{"+84 912 345 678", "Format de numéro international", true}}},
          {"Portugal", "+351 912 345 678", {{"+351 912 345 678", "Format de numéro international", true}}},
          {"still: France's own form", "+33 6 12 34 56 78",
           {{"+33 6 12 34 56 78", "Format de numéro français", true}}},
          {"too few digits", "+5 points", {}},
          {"too few digits in groups", "+12 34", {}},
      },
      Category::telephone);
}

// Three outcomes are told apart. A cue gives a ticked birth date; a full date without a cue is
// still found, but unticked and as a plain date; a two-digit year without a cue is not found at
// all. A cue serves one date only, so the marriage date after "né le 12/03/1985" comes out
// unticked.
TEST(SmallClasses, BirthDates) {
  expect_rows(
      {
          {"a two-digit year after its cue", "né le 14/09/97", {{"14/09/97", kBirth, true}}},
          {"a date in words after its cue", "est né le douze avril mil neuf cent quatre-vingt-un",
           {{"douze avril mil neuf cent quatre-vingt-un", kBirth, true}}},
          {"a date in words without a cue", "le vingt mai deux mille dix",
           {{"vingt mai deux mille dix", kDate, false}}},
          {"a cue a few words before", "ma date de naissance c'est le 14/09/1997", {{"14/09/1997", kBirth, true}}},
          {"a birthplace between", "née à Dakar le 14/09/1997", {{"14/09/1997", kBirth, true}}},
          {"the next date of the sentence is no birth", "né le 12/03/1985, marié le 05/06/2010",
           {{"12/03/1985", kBirth, true}, {"05/06/2010", kDate, false}}},
          {"a two-digit year without a cue", "facture du 14/09/97", {}},
          {"the negation 'ne' is no cue", "il ne se présente pas le 12/03/2024", {{"12/03/2024", kDate, false}}},
      },
      Category::date);
}

// Without a number the value is the name alone, cut at the comma before the postcode. With a
// number in front, the value takes in the number and the word itself, under the reason of an
// ordinary street.
TEST(SmallClasses, LieuDitWithoutANumber) {
  expect_rows(
      {
          {"after the word", "lieu-dit Les Granges, 24200 Sarlat", {{"Les Granges", "Lieu-dit", true}}},
          {"after a label", "Lieu-dit : La Combe du Loup", {{"La Combe du Loup", "Lieu-dit", true}}},
          {"still: after a number", "3 lieu-dit Les Granges",
           {{"3 lieu-dit Les Granges", "Numéro suivi d'un type de voie", true}}},
          {"the word in a sentence", "un lieu-dit charmant", {}},
      },
      Category::adresse);
}

// The value is only the part of the address that names someone: the trade "plomberie" and the
// profile's ending "4b2a1" stay out of it.
TEST(SmallClasses, SurnameInsideAWebAddress) {
  expect_rows(
      {
          {"a tradesman's site", "www.lemarchand-plomberie.fr", {{"lemarchand", "Nom dans l'adresse d'un site", true}}},
          {"a profile", "linkedin.com/in/anne-lemarchand-4b2a1",
           {{"anne-lemarchand", "Nom dans l'adresse d'un profil", true}}},
          {"a site without a trade", "www.credit-agricole.fr", {}},
          {"a trade and no surname", "www.plomberie-chauffage.fr", {}},
      },
      Category::personne);
}

// The legal form is not part of the value. What follows "et" decides: "Associés" belongs to the
// name, "la banque" does not, and a name in capitals stops before ET.
TEST(SmallClasses, CompanyNameCutAtAConnector) {
  expect_rows(
      {
          {"partners", "EURL Martin et Associés", {{"Martin et Associés", "Nom à côté d'une forme juridique (SAS, SARL…)", true}}},
          {"a region", "SAS Bâtiment de l'Ouest", {{"Bâtiment de l'Ouest", "Nom à côté d'une forme juridique (SAS, SARL…)", true}}},
          {"an article at the head", "SCI Les Tilleuls", {{"Les Tilleuls", "Nom à côté d'une forme juridique (SAS, SARL…)", true}}},
          {"still: a name in capitals stays cut", "SAS DUPONT ET FILS",
           {{"DUPONT", "Nom à côté d'une forme juridique (SAS, SARL…)", true}}},
          {"a connector before ordinary words", "la SARL Martin et la banque",
           {{"Martin", "Nom à côté d'une forme juridique (SAS, SARL…)", true}}},
      },
      Category::societe);
}

}  // namespace
}  // namespace vq::detect
