/*
 * Runs the whole detection on short texts and checks which rule found what. A rule is recognised
 * by the reason it writes: values_with_reason keeps the findings of one reason, so other rules may
 * match the same text without disturbing a row. Further tests cover the time taken on a very long
 * line, empty text, and the keys and ticked state of findings.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "option_terms.h"
#include "vq/detect/detect.h"

namespace vq::detect {
namespace {

using test::term;

// Used only in failure messages. Offsets are printed as a half-open byte range, and "coché" marks
// a finding that is ticked.
std::string describe(const std::vector<Finding>& findings) {
  std::string out;
  for (const Finding& f : findings) {
    out += "[" + std::to_string(f.start) + "," + std::to_string(f.end) + ") " + std::string(category_key(f.category)) +
           " « " + f.value + " » " + f.reason + " " + f.key + (f.checked ? " coché" : "") + "\n";
  }
  return out;
}

// The values of the findings whose reason is `reason`, in order.
std::vector<std::string> values_with_reason(const std::vector<Finding>& findings, std::string_view reason) {
  std::vector<std::string> out;
  for (const Finding& f : findings) {
    if (f.reason == reason) out.push_back(f.value);
  }
  return out;
}

// Reasons are compared whole, so these must equal what the rules write, byte for byte. A row that
// expects no values would also pass with a reason no rule writes: when a rule's wording changes,
// change it here too.
constexpr std::string_view kAddress = "Numéro suivi d'un type de voie";
constexpr std::string_view kNextLineTown = "Code postal suivi d'une ville (ligne suivante)";
constexpr std::string_view kPostalTown = "Code postal suivi d'une ville";
constexpr std::string_view kCivility = "Nom précédé d'une civilité";
constexpr std::string_view kLawFirm = "Nom dans la raison sociale d'un cabinet";
constexpr std::string_view kInitial = "Initiale suivie d'un nom en majuscules";
constexpr std::string_view kFirstName = "Prénom suivi d'un nom en majuscules";
constexpr std::string_view kUserTerm = "Ajouté par vous (toutes les occurrences)";
constexpr std::string_view kRgField = "Champ métier (Avocat) : Numéro RG";
constexpr std::string_view kMinuteField = "Champ métier (Avocat) : Numéro de minute";
constexpr std::string_view kCourtTown = "Ville d'une juridiction";
constexpr std::string_view kUserField = "Mon champ : Dossier";

TEST(Detect, RuleEdgeCases) {
  const TermList none;
  const TermList avocat = {term("profil", "avocat")};
  struct Row {
    const char* why;
    std::string text;
    // Holds term(kind, value) pairs and also plain strings: "paie" in one row is a user term
    // without a category.
    TermList options;
    std::string_view reason;
    // In the order detect returns them, duplicates included: a profile given twice yields
    // "21/01234" twice.
    std::vector<std::string> values;
  };
  // The address rows turn on where an address may end. A next line is taken up to its comma only
  // if it starts with a capital and is short: "Résidence des Grands Chênes du Parc" has 35
  // characters and is left out. A town after the comma must be in capitals and be followed by a
  // full stop, a semicolon, a CRLF or the end of the text, so "LYONnais" and "LYON\rx" both leave
  // the address at the street. Further down, the same date is refused as a profile field's value
  // but taken for a field the user defined.
  const std::vector<Row> rows = {
      {"address runs to the comma of a short capitalised next line", "12 rue des Lilas\nBâtiment B, 75001 Paris",
       none, kAddress, {"12 rue des Lilas\nBâtiment B"}},
      {"a lower-case next line is not taken", "12 rue des Lilas\nbâtiment B, 75001 Paris", none, kAddress,
       {"12 rue des Lilas"}},
      {"a next line of more than 30 characters before its comma is not taken",
       "12 rue des Lilas\nRésidence des Grands Chênes du Parc, Lyon", none, kAddress, {"12 rue des Lilas"}},
      {"the tail takes a town in capitals after the comma", "5 rue Victor Hugo, LYON.", none, kAddress,
       {"5 rue Victor Hugo, LYON"}},
      {"a town not in capitals stays out", "5 rue Victor Hugo, Lyon", none, kAddress, {"5 rue Victor Hugo"}},
      {"a town in capitals ends on a CRLF", "5 rue Victor Hugo, SAINT-ÉTIENNE\r\nsuite", none, kAddress,
       {"5 rue Victor Hugo, SAINT-ÉTIENNE"}},
      {"a town with an apostrophe and hyphens, ended by a semicolon", "12 avenue Foch, L’HAY-LES-ROSES; suite", none,
       kAddress, {"12 avenue Foch, L’HAY-LES-ROSES"}},
      {"a town in capitals at the very end of the text", "5 rue Victor Hugo, SAINT MALO", none, kAddress,
       {"5 rue Victor Hugo, SAINT MALO"}},
      {"capitals run into lower case are no town", "5 rue Victor Hugo, LYONnais.", none, kAddress,
       {"5 rue Victor Hugo"}},
      {"a carriage return alone does not end a town", "5 rue Victor Hugo, LYON\rx", none, kAddress,
       {"5 rue Victor Hugo"}},
      {"the town on the line after the postal code alone", "75001\nPARIS", none, kNextLineTown, {"PARIS"}},
      {"the postal-code-and-town rule does not cross the line break", "75001\nPARIS", none, kPostalTown, {}},
      {"a user term, every occurrence", "Dupont signe. DUPONT paie. Mme dupont part.",
       {term("personne", "Dupont")}, kUserTerm, {"Dupont", "DUPONT", "dupont"}},
      {"several user terms: each finds all its occurrences", "Dupont signe. DUPONT paie. Mme dupont part.",
       {term("personne", "Dupont"), term("lieu", "Lyon"), "paie"}, kUserTerm, {"Dupont", "DUPONT", "dupont", "paie"}},
      {"a user term across a line break inside the word", "Signé : DUPO\nNT.", {term("personne", "Dupont"), "x"},
       kUserTerm, {"DUPO\nNT"}},
      {"no option: no profile field", "RG : 21/01234", none, kRgField, {}},
      {"an unknown profile activates nothing", "RG : 21/01234", {term("profil", "astronaute")}, kRgField, {}},
      {"the same profile twice searches its fields twice", "RG : 21/01234",
       {term("profil", "avocat"), term("profil", "avocat")}, kRgField, {"21/01234", "21/01234"}},
      {"a switched-off field is not searched", "RG : 21/01234, n° de minute : 456",
       {term("profil", "avocat"), term("champs_off", "rg")}, kRgField, {}},
      {"the other fields still are", "RG : 21/01234, n° de minute : 456",
       {term("profil", "avocat"), term("champs_off", "rg")}, kMinuteField, {"456"}},
      {"a profile-field value that is wholly a date is refused", "RG : 12/03/2021", avocat, kRgField, {}},
      {"a user-field value that is a date is taken", "Dossier : 12/03/2021",
       {term("champ", "Dossier|dossier")}, kUserField, {"12/03/2021"}},
      {"court towns only with a profile that wants them", "devant le tribunal judiciaire de Lyon", none,
       kCourtTown, {}},
      {"court town of the avocat profile", "devant le tribunal judiciaire de Lyon", avocat, kCourtTown, {"Lyon"}},
      {"a plural civility gives each name of its list", "Messieurs DURAND et MOREAU", none, kCivility,
       {"DURAND", "MOREAU"}},
      {"a civility gives its name", "Me DURAND", none, kCivility, {"DURAND"}},
      {"law firm partners joined by &", "SCP DURAND & MOREAU", none, kLawFirm, {"DURAND", "MOREAU"}},
      {"connector words of a firm are no names", "SCP DURAND et ASSOCIES", none, kLawFirm, {"DURAND"}},
      {"an upper-case ET does not continue the list", "SCP DURAND ET ASSOCIES", none, kLawFirm, {"DURAND"}},
      {"an initial before a name in capitals", "J. DURAND", none, kInitial, {"DURAND"}},
      {"an initial before a non-name word", "J. CNIL", none, kInitial, {}},
      {"a first name before a name in capitals", "Claire DURAND", none, kFirstName, {"Claire DURAND"}},
      {"a first name before a legal form", "Claire SARL", none, kFirstName, {}},
  };
  for (const Row& r : rows) {
    const std::vector<Finding> found = detect(r.text, r.options);
    EXPECT_EQ(values_with_reason(found, r.reason), r.values)
        << r.why << "\ntext: " << r.text << "\nreason: " << r.reason << "\nfindings:\n" << describe(found);
  }
}

// Many addresses on one long line once made every address search the rest of
// the line: the same text with its line breaks was read 40 times faster.
TEST(Detect, AddressesOnOneLongLineCostNoMoreThanOnShortLines) {
  // Each piece is 46 bytes long and holds two addresses, one followed by a town in capitals and
  // one not.
  const std::string_view piece = "12 rue des Lilas, PARIS; 3 avenue Foch, Lyon; ";
  std::string one_line;
  // Stops at the first length of at least 262144 bytes: 5699 pieces, 262154 bytes.
  for (std::size_t i = 0; one_line.size() < (1u << 18); ++i) one_line += piece;
  std::string broken = one_line;
  // Overwrites the blank that ends each piece (bytes 45, 91 and so on) with a line feed. Both
  // texts keep the same length and the same addresses, so the line breaks are the only difference
  // being timed.
  for (std::size_t i = piece.size() - 1; i < broken.size(); i += piece.size()) broken[i] = '\n';
  // The count is handed back through `addresses`, so that the two runs can be shown to have found
  // the same things before their times are compared.
  const auto timed = [](const std::string& text, std::size_t& addresses) {
    const auto start = std::chrono::steady_clock::now();
    addresses = values_with_reason(detect(text, {}), kAddress).size();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  std::size_t on_lines = 0;
  std::size_t on_one_line = 0;
  const double lines_time = timed(broken, on_lines);
  const double one_line_time = timed(one_line, on_one_line);
  EXPECT_EQ(on_one_line, on_lines);
  // Two addresses in each of the 5699 pieces, 11398 in all. This guards against a run that is fast
  // because it missed some.
  EXPECT_EQ(on_lines, 2 * (one_line.size() / piece.size()));
  // Relative to the other run, so the speed of the machine matters little; the added 0.2 s absorbs
  // timer noise when both runs are short. A search that reads the rest of the line for each
  // address grows with the square of the length and goes past this limit.
  EXPECT_LT(one_line_time, 3 * lines_time + 0.2) << "one line: " << one_line_time << " s, lines: " << lines_time << " s";
}

TEST(Detect, EmptyTextGivesNothing) {
  EXPECT_TRUE(detect("", {}).empty());
  // Options that would each start a search of their own must not produce a finding on empty text
  // either.
  EXPECT_TRUE(detect("", {term("profil", "avocat"), "Dupont", term("champ", "Dossier|dossier")}).empty());
}

TEST(Detect, UserTermFindingsShareTheTermKey) {
  const std::vector<Finding> found =
      detect("Dupont signe. Puis Dupont paie. Enfin Dupont part.", {term("personne", "Dupont")});
  std::vector<Finding> user;
  for (const Finding& f : found) {
    // Other rules may report the same names, so only the user term's own findings are kept before
    // counting.
    if (f.reason == kUserTerm) user.push_back(f);
  }
  ASSERT_EQ(user.size(), 3u) << describe(found);
  for (const Finding& f : user) {
    EXPECT_EQ(f.key, "PERSONNE:dupont");
    EXPECT_TRUE(f.checked);
    EXPECT_EQ(f.category, Category::personne);
  }
  // "Dupont signe." takes 13 bytes and " Puis " six more, which puts the second occurrence at 19
  // to 25.
  EXPECT_EQ(user[1].start, 19u);
  EXPECT_EQ(user[1].end, 25u);
}

TEST(Detect, FieldFindingsAreKeyedByTheirCode) {
  const std::vector<Finding> found =
      detect("RG : 21/01234. Dossier : AB-1234.", {term("profil", "avocat"), term("champ", "Dossier|dossier")});
  std::vector<std::string> keys;
  for (const Finding& f : found) {
    if (f.reason.starts_with("Mon champ") || f.reason.starts_with("Champ métier")) keys.push_back(f.key);
  }
  // Not the order of the text: RG is written first, but the finding of the user's own field comes
  // before that of the profile field. The part after the colon is folded and loses its
  // punctuation, so "21/01234" becomes 2101234.
  const std::vector<std::string> expected = {"DOSSIER:ab1234", "RG:2101234"};
  EXPECT_EQ(keys, expected) << describe(found);
}

TEST(Detect, DatesWithoutOptionsStayUntickedAndWhole) {
  // A date is still reported when no option mentions dates; it is only left unticked, and its
  // value is not cut into parts.
  const std::vector<Finding> found = detect("Fait le 12/03/2021.", {});
  ASSERT_EQ(found.size(), 1u) << describe(found);
  EXPECT_EQ(found[0].value, "12/03/2021");
  EXPECT_EQ(found[0].category, Category::date);
  EXPECT_FALSE(found[0].checked);
}

}  // namespace
}  // namespace vq::detect
