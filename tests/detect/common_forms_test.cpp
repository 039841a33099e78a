// Forms that letters, deeds, judgments, medical reports and HR forms use all
// the time, and the page text of the PDFs made from them, where lines break
// where the page does: each table gives the form, then the look-alikes that
// must still find nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vq/detect/detect.h"

namespace vq::detect {
namespace {

// One finding as the tables write it: the value, then the reason.
struct Found {
  // The exact slice of the text, including any line break or blanks inside it.
  std::string value;
  std::string reason;
  // Both members must agree, so a row fails when the right words are found by the wrong rule.
  bool operator==(const Found&) const = default;
};

// GoogleTest prints values through this operator when a comparison fails; without it a mismatch
// would show up as raw bytes.
std::ostream& operator<<(std::ostream& out, const Found& f) {
  return out << "« " << f.value << " » " << f.reason;
}

// The routine's findings of one category, in order.
std::vector<Found> found_in(std::string_view text, Category category) {
  std::vector<Found> out;
  // The empty second argument means no settings and no user terms, so the findings come from the
  // built-in rules alone.
  for (const Finding& f : detect(text, {})) {
    // Findings of other categories are dropped. An empty expectation in a table therefore says
    // nothing about what else the text may give, such as a docket number.
    if (f.category == category) out.push_back({f.value, f.reason});
  }
  return out;
}

struct Row {
  const char* why;
  std::string text;
  // Compared in order and in full, so an extra finding of the category fails the row; an empty
  // list marks a look-alike that must give nothing.
  std::vector<Found> expected;
};

void expect_rows(const std::vector<Row>& rows, Category category) {
  for (const Row& r : rows) {
    // A failing row does not stop the loop, so one run reports all the rows that differ.
    EXPECT_EQ(found_in(r.text, category), r.expected) << r.why << "\ntext: " << r.text;
  }
}

// With this reason the value holds the code and the town together, as in '75001 Paris'.
const std::string kPostalTown = "Code postal suivi d'une ville";
// With this reason the value is the town alone, without the code on the line above.
const std::string kNextLineTown = "Code postal suivi d'une ville (ligne suivante)";
const std::string kCivility = "Nom précédé d'une civilité";
const std::string kLegalForm = "Nom à côté d'une forme juridique (SAS, SARL…)";

TEST(CommonForms, PostalCodeEndingALineWithItsTownOnTheNext) {
  // A single line break, with or without blanks around it, may stand between code and town, and
  // the value keeps it as written. A blank line or a lower-case word after the break rules the
  // match out, which keeps amounts such as 12500 from becoming places. A town in capitals must
  // give one finding and not two, since the next-line rule already covers it.
  expect_rows(
      {
          {"the town in ordinary case opens the next line", "demeurant 7 avenue de la Gare, 93200\nSaint-Denis, depuis",
           {{"93200\nSaint-Denis", kPostalTown}}},
          {"blanks around the line break", "93200 \n Saint-Denis", {{"93200 \n Saint-Denis", kPostalTown}}},
          {"a Windows line break", "93200\r\nSaint-Denis", {{"93200\r\nSaint-Denis", kPostalTown}}},
          {"a town of several words with its cedex", "76600\nLe Havre Cedex 2",
           {{"76600\nLe Havre Cedex 2", kPostalTown}}},
          {"still: a town in capitals there is the next-line rule's, alone", "75001\nPARIS",
           {{"PARIS", kNextLineTown}}},
          {"a blank line between is no wrapped line", "93200\n\nSaint-Denis", {}},
          {"a lower-case word on the next line is the sentence going on", "un solde de 12500\nest dû", {}},
      },
      Category::lieu);

  // The wrapped form is the same place as the form on one line.
  const std::vector<Finding> wrapped = detect("93200\nSaint-Denis", {});
  const std::vector<Finding> one_line = detect("93200 Saint-Denis", {});
  ASSERT_EQ(wrapped.size(), 1u);
  ASSERT_EQ(one_line.size(), 1u);
  // The key drops the line break, the hyphen and the capitals, so both writings become
  // '93200saintdenis' and count as one place. Comparing the raw values would treat them as two.
  EXPECT_EQ(wrapped[0].key, one_line[0].key);
  EXPECT_EQ(wrapped[0].key, "LIEU:93200saintdenis");
}

// A page of a judgment gave the places 'DEMANDEUR' and 'EXPOSÉ DU LITIGE',
// and its export was then refused for the word 'demandeur' in running text.
TEST(CommonForms, FiveDigitTailOfALongerNumberIsNoPostalCode) {
  // What stands before the five digits decides. A slash, a dot or a hyphen after digits makes them
  // the tail of a reference, and so do the three groups of three digits in a SIRET: 395 823 974
  // 95948 is one number of 14 digits. A number in front is not enough to refuse, since 'BP 123'
  // and 'CS 30001' may precede a real postal code, and the hyphen in 'F-75001' follows a letter.
  expect_rows(
      {
          {"a docket number before a heading in capitals", "RG 18/49499\nDEMANDEUR :\nla société", {}},
          {"the same heading in ordinary case", "RG 18/49499\nDemandeur : la société", {}},
          {"a SIRET ending a line before a heading", "SIRET 395 823 974 95948\nEXPOSÉ DU LITIGE", {}},
          {"a SIRET before a town word on its line", "SIRET 395 823 974 95948 Lyon", {}},
          {"digits after a hyphen", "réf. 2021-75001 Lyon", {}},
          {"digits after a dot", "dossier 12.75001 Paris", {}},
          {"still: a postal code after a comma", "7 rue Haute, 13001\nMARSEILLE", {{"MARSEILLE", kNextLineTown}}},
          {"still: the F- prefix", "Adresse : F-75001 Paris", {{"F-75001 Paris", kPostalTown}}},
          {"still: at the very start of the text", "69001 Lyon", {{"69001 Lyon", kPostalTown}}},
          {"still: after a post-office box", "BP 123 75001 Paris", {{"75001 Paris", kPostalTown}}},
          {"still: after a sorting code", "CS 30001 69001\nLYON", {{"LYON", kNextLineTown}}},
          {"still: alone in a sentence on its line", "Le cabinet est situé 69001\nLyon, près du palais",
           {{"69001\nLyon", kPostalTown}}},
      },
      Category::lieu);
}

TEST(CommonForms, FullWordCivilityInLowerCase) {
  // Civilities written in full match in lower case, but the name after them still needs a capital,
  // so 'madame la présidente' gives nothing. Abbreviations stay case-sensitive because 'me' is
  // also an everyday pronoun: 'il me Donne raison' would otherwise yield a person. The value
  // leaves the civility out, and a comma ends it. The line break may come before the name, but a
  // break inside it cuts off a surname in ordinary case.
  expect_rows(
      {
          {"docteur, the name on the next line", "adressé par le docteur\nInès Renault pour avis",
           {{"Inès Renault", kCivility}}},
          // As after 'Docteur': a word with lower-case letters after a line
          // break is taken for the sentence going on.
          {"docteur, the surname on the next line", "adressé par le docteur Inès\nRenault", {{"Inès", kCivility}}},
          {"maître", "représenté par maître Dupont", {{"Dupont", kCivility}}},
          {"maitre without its accent", "assisté de maitre Legrand", {{"Legrand", kCivility}}},
          {"madame", "remis à madame Martin", {{"Martin", kCivility}}},
          {"mademoiselle", "reçue par mademoiselle Léa Roux", {{"Léa Roux", kCivility}}},
          {"monsieur, cut before a function", "entre monsieur Hugo Petit, gérant", {{"Hugo Petit", kCivility}}},
          {"professeur", "selon le professeur Henri Blanc", {{"Henri Blanc", kCivility}}},
          {"the name run still needs its capital", "le docteur a indiqué que madame la présidente", {}},
          {"abbreviations keep their case: 'me'", "il me Donne raison", {}},
          {"abbreviations keep their case: 'dr', 'pr', 'mme'", "le dr Martin, le pr Martin, mme Martin", {}},
      },
      Category::personne);
}

TEST(CommonForms, PersonAnnouncedByAFormLabel) {
  // The reason quotes the label as the text writes it, with its capitals and its kind of
  // apostrophe, so 'NOM' and 'Nom' give different reasons. The value has to stand on the label's
  // own line: 'Prénom :' followed by DURAND on the next line gives nothing. A value also ends
  // where another label begins, which is why an empty 'Nom :' does not take 'Prénom' as a name.
  // After a label, a civility leaves the name to the civility rule, and a legal form means that no
  // person is reported.
  expect_rows(
      {
          {"patient", "Patient : Émilie REY", {{"Émilie REY", "Nom annoncé par « Patient »"}}},
          {"nom et prénom", "Nom et prénom : Valérie Fernandez",
           {{"Valérie Fernandez", "Nom annoncé par « Nom et prénom »"}}},
          {"salarié", "Salarié : Paul Martin", {{"Paul Martin", "Nom annoncé par « Salarié »"}}},
          {"nom", "Nom : DURAND", {{"DURAND", "Nom annoncé par « Nom »"}}},
          {"prénom", "Prénom : Luc", {{"Luc", "Nom annoncé par « Prénom »"}}},
          {"a label in capitals, no blank before the colon", "NOM: DURAND", {{"DURAND", "Nom annoncé par « NOM »"}}},
          {"nom de naissance", "Nom de naissance : LEROY", {{"LEROY", "Nom annoncé par « Nom de naissance »"}}},
          {"nom d'usage", "Nom d’usage : Martin", {{"Martin", "Nom annoncé par « Nom d’usage »"}}},
          {"the person the label is about", "Nom de l'enfant : Léo Martin",
           {{"Léo Martin", "Nom annoncé par « Nom de l'enfant »"}}},
          {"two labels on one line", "Nom : DURAND Prénom : Luc",
           {{"DURAND", "Nom annoncé par « Nom »"}, {"Luc", "Nom annoncé par « Prénom »"}}},
          {"an empty field before the next label", "Nom : Prénom : Luc", {{"Luc", "Nom annoncé par « Prénom »"}}},
          {"a name cut before a function", "Locataire : Marc Roux, gérant",
           {{"Marc Roux", "Nom annoncé par « Locataire »"}}},
          {"a civility after the label is the civility rule's", "Bailleur : Madame Claire Durand",
           {{"Claire Durand", kCivility}}},
          {"a blank to fill in", "Nom : ____", {}},
          {"a field left for later", "Nom : à compléter", {}},
          {"a label at the end of its line, a blank line after", "Nom :\n\nPrénom :\nDURAND", {}},
          {"'nom' inside a word is no label", "Surnom : Toto", {}},
          {"a company after the label", "Bénéficiaire : SARL Dupont", {}},
      },
      Category::personne);
}

TEST(CommonForms, CompanyAfterALegalFormInOrdinaryCase) {
  // The name is a run of capitalised words after the legal form, which is itself left out of the
  // value. A comma, a parenthesis or a lower-case word ends the run, and so does the fourth word:
  // 'Epsilon' is dropped from 'Alpha Beta Gamma Delta Epsilon'. In a sentence written all in
  // capitals the capital proves nothing, so 'LA SA A ÉTÉ CONDAMNÉE' must give no company.
  expect_rows(
      {
          {"SA", "SA Poirier Distribution", {{"Poirier Distribution", kLegalForm}}},
          {"SARL", "SARL François Transports", {{"François Transports", kLegalForm}}},
          {"SCI", "SCI Philippe Bâtiment", {{"Philippe Bâtiment", kLegalForm}}},
          {"EURL", "EURL Martin Conseil", {{"Martin Conseil", kLegalForm}}},
          {"a comma ends the name", "la SARL François Transports, dont le siège",
           {{"François Transports", kLegalForm}}},
          {"a parenthesis ends the name", "SAS Poirier Distribution (Lyon)", {{"Poirier Distribution", kLegalForm}}},
          {"a lower-case word ends the name", "SAS Poirier distribue", {{"Poirier", kLegalForm}}},
          {"at most four words", "SARL Alpha Beta Gamma Delta Epsilon", {{"Alpha Beta Gamma Delta", kLegalForm}}},
          {"still: a name in capitals, cut at its connector", "SAS DUPONT ET FILS", {{"DUPONT", kLegalForm}}},
          {"SA in a sentence in capitals", "LA SA A ÉTÉ CONDAMNÉE. LA SA EST CONDAMNÉE.", {}},
          {"SA in a sentence", "la SA a payé", {}},
          {"a legal form before its capital", "une SARL au capital de 1000 euros", {}},
      },
      Category::societe);
}

}  // namespace
}  // namespace vq::detect
