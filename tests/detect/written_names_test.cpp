// Persons as ordinary correspondence writes them: e-mails, minutes, chats,
// forms and CVs. Each table gives the forms people write, then the
// look-alikes (streets, institutions, brands, titles, common words) that
// must still find no person.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vq/detect/detect.h"
#include "vq/detect/document_detection.h"
#include "vq/detect/propagation.h"

namespace vq::detect {
namespace {

// Unlike a full finding, this leaves out the tick state: the tables tell a sure name from a guess
// by the reason's text alone.
struct Found {
  std::string value;
  std::string reason;
  bool operator==(const Found&) const = default;
};

// Found by the test framework through the namespace of Found, so a failed comparison shows value
// and reason instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Found& f) { return out << "« " << f.value << " » " << f.reason; }

// The person findings of a text as the block detection settles them.
std::vector<Found> people_in(std::string_view text) {
  std::vector<Found> out;
  for (const Finding& f : detect_block(text, {})) {
    // Findings of other classes are dropped here, so a row with an empty list, such as a street,
    // only says that no person was found; an address may well have been.
    if (f.category == Category::personne) out.push_back({f.value, f.reason});
  }
  return out;
}

// One table line: `why` is only printed on failure, and an empty `expected` marks a look-alike
// that must give no person.
struct Row {
  const char* why;
  std::string text;
  std::vector<Found> expected;
};

// Compares whole lists, so an extra person, a missing one or a different order fails the row. The
// loop goes on after a failure.
void expect_people(const std::vector<Row>& rows) {
  for (const Row& r : rows) EXPECT_EQ(people_in(r.text), r.expected) << r.why << "\ntext: " << r.text;
}

// These must match the detector's reasons to the letter. The two forms ending in "(à vérifier)"
// are the guesses: same pattern, but a surname that is not known.
const std::string kCaps = "Prénom suivi d'un nom en majuscules";
const std::string kSure = "Prénom suivi d'un nom";
const std::string kDoubt = "Prénom suivi d'un nom (à vérifier)";
const std::string kSurnameFirst = "Nom en majuscules suivi d'un prénom";
const std::string kSurnameFirstDoubt = "Nom en majuscules suivi d'un prénom (à vérifier)";

// Covers a capitalised first name before a surname in capitals. The case of both words matters:
// "Binta DIALLO" is a person, "binta DIALLO" and "BINTA DIALLO" are not. A particle may be the
// whole surname at the end of a sentence ("Anh LE."), yet not when a run of capitals follows it.
TEST(WrittenNames, FirstNamesOfTheNationalList) {
  expect_people({
      {"a first name of Senegal", "remis à Binta DIALLO hier", {{"Binta DIALLO", kCaps}}},
      {"a first name of Vietnam", "signé par Tuan NGUYEN", {{"Tuan NGUYEN", kCaps}}},
      {"a first name of Turkey", "Emre OZTURK conduisait", {{"Emre OZTURK", kCaps}}},
      {"a surname in capitals with an apostrophe", "Binta N'DIAYE", {{"Binta N'DIAYE", kCaps}}},
      {"a surname in capitals after its particle", "Yves LE GALL", {{"Yves LE GALL", kCaps}}},
      {"a particle that is a whole surname", "reçu par Anh LE.", {{"Anh LE", kCaps}}},
      {"still: a particle before a sentence in capitals", "Anh LE CONTRAT EST SIGNÉ", {}},
      {"the surname of a civility's name read whole", "Madame Sophie N'DIAYE", {{"Sophie N'DIAYE", kCaps}}},
      {"the unaccented form of a first name", "Noemie LEROY", {{"Noemie LEROY", kCaps}}},
      {"a compound first name", "Marie-Thérèse LEROY", {{"Marie-Thérèse LEROY", kCaps}}},
      {"still: a first name in lower case", "binta DIALLO", {}},
      {"still: a first name in capitals", "BINTA DIALLO", {}},
      {"still: a word in capitals that is no name", "Binta SARL", {}},
      {"a word of the language in the national file is no first name", "Mars ROVER", {}},
      {"a town in the national file is no first name", "Paris CEDEX", {}},
  });
  // The spreading reads the same list: a first name found once is spread.
  EXPECT_EQ(first_names_of("Binta N'DIAYE"), std::vector<std::string>{"Binta"});
}

// With both words in ordinary case the pattern alone proves little, so the surname decides the
// reason: "Bouzid" gives kSure, the invented "Zorblaxe" gives kDoubt. More than half the rows are
// look-alikes, where the word before the name (rue, lycée, stade, produits) turns it into a place
// or a brand.
TEST(WrittenNames, FirstNameAndSurnameInOrdinaryCase) {
  expect_people({
      {"a known surname", "J'ai vu Mehdi Bouzid hier.", {{"Mehdi Bouzid", kSure}}},
      {"a compound first name", "Hélène-Marie Perrichon arrive", {{"Hélène-Marie Perrichon", kSure}}},
      {"a particle inside the surname", "avec Joana da Silveira", {{"Joana da Silveira", kSure}}},
      {"two first names, the last one the surname", "Paul Martin viendra", {{"Paul Martin", kSure}}},
      {"an unknown surname is a guess to check", "Aminata Zorblaxe a appelé", {{"Aminata Zorblaxe", kDoubt}}},
      {"a role after the name ends it", "Nadia Benali Responsable RH", {{"Nadia Benali", kSure}}},
      {"a street", "rue Jean Jaurès", {}},
      {"a street with its capital", "Avenue Jean Jaurès", {}},
      {"a street of two persons", "rue Pierre et Marie Curie", {}},
      {"a school", "au lycée Victor Hugo", {}},
      {"a university", "Université Claude Bernard", {}},
      {"a hospital", "l'hôpital Édouard Herriot", {}},
      {"a stadium", "au stade Pierre Mauroy", {}},
      {"a square", "place Charles de Gaulle", {}},
      {"a brand", "les produits Yves Rocher", {}},
      {"a title without a name", "Monsieur le Président a signé", {}},
      {"a common word after an article", "la Pierre Philosophale", {}},
      {"first names as words", "Rose et Pierre sont des mots", {}},
      {"a first name alone", "Nadia est venue", {}},
      {"a first name over and over is no name", "Jean Jean Jean Jean", {}},
      {"a line break is no gap inside a name here", "Nadia\nResponsable", {}},
  });
}

// The reverse order relies on the capitals to tell the surname. Capitals that form a heading, a
// legal form or a civility must not be taken for one: in "RAPPORT Pierre Martin" the person is
// "Pierre Martin", with the reason of the usual order.
TEST(WrittenNames, SurnameBeforeFirstName) {
  expect_people({
      {"as in lists", "OZTURK Emre", {{"OZTURK Emre", kSurnameFirst}}},
      {"a surname with an apostrophe", "N'DIAYE Binta, née en 1990", {{"N'DIAYE Binta", kSurnameFirst}}},
      {"in a sentence", "Je me nomme NGUYEN Tuan.", {{"NGUYEN Tuan", kSurnameFirst}}},
      {"a particle in capitals", "LE GALL Yves", {{"LE GALL Yves", kSurnameFirst}}},
      {"a particle that is a whole surname", "DO Tuan", {{"DO Tuan", kSurnameFirst}}},
      {"an unknown surname is a guess to check", "ZORBLAXE Emre", {{"ZORBLAXE Emre", kSurnameFirstDoubt}}},
      {"a heading in capitals", "CONTRAT DE TRAVAIL Pierre", {}},
      {"a heading before a person: the person alone", "RAPPORT Pierre Martin", {{"Pierre Martin", kSure}}},
      {"a legal form", "SARL Emre", {}},
      {"a civility in capitals", "MADAME Claire", {}},
  });
}

// Here the layout announces the name: a label and colon, the head of a chat line, a greeting or a
// closing formula. That context also allows a first name alone, as in "Bonjour Nadia," or "Bonne
// journée\nKwame", which is no person in plain prose. The label is quoted in the reason, and
// roles, addresses and list dashes stay out of the value.
TEST(WrittenNames, NamesAnnouncedByCorrespondence) {
  expect_people({
      {"the sender of an e-mail", "De : Joana Ferraz <joana.ferraz@exemple.fr>",
       {{"Joana Ferraz", "Nom annoncé par « De »"}}},
      {"recipients apart by semicolons", "À : Mehdi Bouzid; Kofi Mensah",
       {{"Mehdi Bouzid", "Nom annoncé par « À »"}, {"Kofi Mensah", "Nom annoncé par « À »"}}},
      {"a copy to an address only", "Cc : service.rh@exemple.fr", {}},
      {"the subject is no label", "Objet : Relance Facture", {}},
      {"an attendance list with roles", "Présents : Nadia Benali (présidente), Tran Van Minh",
       {{"Nadia Benali", "Nom annoncé par « Présents »"}, {"Tran Van Minh", "Nom annoncé par « Présents »"}}},
      {"a list on the lines below its label", "Excusés :\n- Karim Haddad\n- Fatou Sow\n\nOrdre du jour",
       {{"Karim Haddad", "Nom annoncé par « Excusés »"}, {"Fatou Sow", "Nom annoncé par « Excusés »"}}},
      {"a role of a claim form", "Conducteur : OZTURK Emre", {{"OZTURK Emre", "Nom annoncé par « Conducteur »"}}},
      {"a witness", "Témoin : Lucas Ferreira", {{"Lucas Ferreira", "Nom annoncé par « Témoin »"}}},
      {"the author of a chat line", "[12/03/2024 14:05] Sofia Mendes : on se voit ?",
       {{"Sofia Mendes", "Auteur d'un message"}}},
      {"a first name alone as author", "12/03/2024, 14:07 - Kwame : oui", {{"Kwame", "Auteur d'un message"}}},
      {"an agenda line is no chat line", "14h30 Accueil des participants : café", {}},
      {"a greeting", "Bonjour Nadia,\nmerci", {{"Nadia", "Prénom après une salutation"}}},
      {"a greeting of a letter", "Chère Aminata,", {{"Aminata", "Prénom après une salutation"}}},
      {"a greeting of several", "Bonjour à tous,", {}},
      {"a greeting of a title", "Bonjour Madame,", {}},
      {"a first name the sentence goes on from", "Merci Paul pour", {}},
      {"a signature", "Bien à vous,\nNadia Benali\nResponsable RH",
       {{"Nadia Benali", "Nom en signature d'un message"}}},
      {"a signature with its role on its line", "Cordialement,\n\nMoussa KONE - Comptable",
       {{"Moussa KONE", "Nom en signature d'un message"}}},
      {"a first name alone signs", "Bonne journée\nKwame", {{"Kwame", "Nom en signature d'un message"}}},
      {"a team signs", "Cordialement,\nLe Service Client", {}},
  });
}

// A guess is sure when the same surname is found surely elsewhere in the
// document, whatever block holds it.
TEST(WrittenNames, GuessConfirmedBySureSurnameOfTheDocument) {
  // The surname is in capitals after a civility in the first block and in ordinary case in the
  // second, so the confirmation has to work across both blocks and letter case.
  const std::vector<std::string_view> blocks = {"Monsieur ZORBLAXE est absent.", "Aminata Zorblaxe a appelé."};
  const DocumentFindings doc = detect_document(blocks, {});
  // ASSERT, because the next lines index block 1 and would read past the end if a block were
  // missing.
  ASSERT_EQ(doc.blocks.size(), 2u);
  std::vector<Found> second;
  // No filter on the category, unlike people_in: any other finding in the second block would fail
  // the comparison too.
  for (const Finding& f : doc.blocks[1]) second.push_back({f.value, f.reason});
  EXPECT_EQ(second, (std::vector<Found>{{"Aminata Zorblaxe", kSure}}));
  // Alone, the block keeps its doubt.
  EXPECT_EQ(people_in(blocks[1]), (std::vector<Found>{{"Aminata Zorblaxe", kDoubt}}));
}

// The first name of a person found once is spread to its other occurrences.
TEST(WrittenNames, FirstNameOfAGuessIsSpread) {
  // The second sentence has a first name alone, which is no person by itself ("Nadia est venue"
  // gives nothing above). It can only be found because the full name stands earlier in the same
  // text.
  const std::vector<Found> found = people_in("Mehdi Bouzid a écrit. Mehdi rappellera.");
  // Stops the test before found[1] is read if the spread finding is missing.
  ASSERT_EQ(found.size(), 2u);
  // The reason names the full name it was spread from, so a reader can trace the lone first name
  // back to its person.
  EXPECT_EQ(found[1], (Found{"Mehdi", "Même nom que « Mehdi Bouzid »"}));
}

}  // namespace
}  // namespace vq::detect
