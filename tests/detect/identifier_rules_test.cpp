/*
 * Runs the identifier passes one at a time on short texts and checks what each one adds. A table
 * row names a pass, a text and the single finding expected, or none; run executes the pass, and
 * expect_cases compares the value, reason, category and ticked state. Because each pass works
 * alone, an empty result says only that this pass declines the text, not that every pass would.
 * The tests cover check digits, digits outside ASCII, labels and formats, and finally keys,
 * offsets and repeated matches.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "rules.h"

namespace vq::detect {
namespace {

using Pass = void (*)(std::vector<Finding>&, std::string_view, const DetectionRegexes&);

// The vector starts empty, so whatever it holds afterwards comes from this pass alone.
std::vector<Finding> run(Pass pass, std::string_view text) {
  std::vector<Finding> findings;
  pass(findings, text, DETECTION_REGEXES());
  return findings;
}

// When no value is expected, the reason and category are not read, which is why the refused rows
// stop at nullopt.
struct Case {
  const char* why;
  Pass pass;
  std::string text;
  // The one finding expected, or none.
  std::optional<std::string> value;
  std::string reason = {};
  // Rows for labels, reference codes and network addresses leave the category out and rely on this
  // default; the others have to name theirs.
  Category category = Category::identifiant;
};

void expect_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const std::vector<Finding> found = run(c.pass, c.text);
    if (!c.value) {
      // GoogleTest evaluates the streamed message only when the expectation fails, so front() is
      // reached only if there is a finding to show.
      EXPECT_TRUE(found.empty()) << c.why << "\ntext: " << c.text << "\nfound: " << found.front().value;
      continue;
    }
    // A wrong count leaves this function at once, because found[0] is read next. The remaining
    // rows of the table are then not run.
    ASSERT_EQ(found.size(), 1u) << c.why << "\ntext: " << c.text;
    EXPECT_EQ(found[0].value, *c.value) << c.why << "\ntext: " << c.text;
    EXPECT_EQ(found[0].reason, c.reason) << c.why << "\ntext: " << c.text;
    EXPECT_EQ(found[0].category, c.category) << c.why << "\ntext: " << c.text;
    // This holds for doubtful numbers too: a wrong key changes the reason, but the finding still
    // starts ticked.
    EXPECT_TRUE(found[0].checked) << c.why;
  }
}

// IBAN and NIR have a second, doubtful reason because a wrong key does not always drop them. Card,
// SIRET and SIREN have one reason each, since a number that fails the Luhn test gives no finding.
constexpr const char* kIbanRight = "IBAN valide (clé de contrôle vérifiée)";
constexpr const char* kIbanDoubtful = "Format IBAN (clé de contrôle incorrecte : à vérifier)";
constexpr const char* kNirRight = "Format de n° de sécurité sociale";
constexpr const char* kNirDoubtful = "Format de n° de sécurité sociale (clé incorrecte : à vérifier)";
constexpr const char* kCard = "N° de carte valide (clé de Luhn)";
constexpr const char* kSiret = "SIRET valide (clé de Luhn)";
constexpr const char* kSiren = "SIREN précédé de « SIREN » ou « RCS »";

TEST(IdentifierRules, CheckDigits) {
  // The NIR key is 97 minus the remainder of the thirteen digits before it divided by 97:
  // 1841276451089 leaves 51, so the key is 46. With 2A read as 19, 2840519123456 leaves 65 and the
  // key is 32; with 2B read as 18 the remainder is 38 and the key 59. For an IBAN with a wrong key
  // the length decides: the French row of 27 characters is kept as doubtful, the one of 24 is
  // refused.
  expect_cases({
      {"French IBAN with right check digits", iban_pass, "FR76 3000 6000 0112 3456 7890 189",
       "FR76 3000 6000 0112 3456 7890 189", kIbanRight, Category::iban},
      {"last digit changed: France's length, wrong key", iban_pass, "FR76 3000 6000 0112 3456 7890 188",
       "FR76 3000 6000 0112 3456 7890 188", kIbanDoubtful, Category::iban},
      {"Belgian IBAN of 16 characters", iban_pass, "BE71 0961 2345 6769", "BE71 0961 2345 6769", kIbanRight,
       Category::iban},
      {"unknown country and wrong key", iban_pass, "XX12 3456 7890 1234 5678", std::nullopt},
      {"wrong key and a length France does not use", iban_pass, "FR76 3000 6000 0112 3456 7890", std::nullopt},
      {"one IBAN across two lines", iban_pass, "FR76 3000 6000 0112\n3456 7890 189",
       "FR76 3000 6000 0112\n3456 7890 189", kIbanRight, Category::iban},

      {"NIR with its right key", social_security_pass, "1 84 12 76 451 089 46", "1 84 12 76 451 089 46",
       kNirRight, Category::nir},
      {"NIR with a wrong key", social_security_pass, "1 84 12 76 451 089 47", "1 84 12 76 451 089 47",
       kNirDoubtful, Category::nir},
      {"NIR without key", social_security_pass, "1 84 12 76 451 089", "1 84 12 76 451 089", kNirRight,
       Category::nir},
      {"Corsica 2A reads as 19 for the key", social_security_pass, "2 84 05 2A 123 456 32",
       "2 84 05 2A 123 456 32", kNirRight, Category::nir},
      {"Corsica 2B reads as 18 for the key", social_security_pass, "2 84 05 2B 123 456 59",
       "2 84 05 2B 123 456 59", kNirRight, Category::nir},
      {"2B with the key of 2A is wrong", social_security_pass, "2 84 05 2B 123 456 32", "2 84 05 2B 123 456 32",
       kNirDoubtful, Category::nir},

      {"Luhn-valid card", card_pass, "carte 4111 1111 1111 1111", "4111 1111 1111 1111", kCard,
       Category::carte_bancaire},
      {"Luhn fails", card_pass, "4111 1111 1111 1112", std::nullopt},
      {"14 digits are a SIRET, not a card", card_pass, "1234 5678 9012 37", std::nullopt},

      {"Luhn-valid SIRET", siret_pass, "SIRET 123 456 789 00007", "123 456 789 00007", kSiret, Category::siret},
      {"SIRET failing Luhn", siret_pass, "123 456 789 00008", std::nullopt},
      {"SIREN after RCS: only the nine digits", siren_pass, "RCS Paris 123 456 782", "123 456 782", kSiren,
       Category::siret},
      {"SIREN failing Luhn", siren_pass, "SIREN 123 456 789", std::nullopt},
  });
}

// '\d' takes every decimal digit: numbers in other digits match the
// patterns, and must fail their checks rather than be judged on the ASCII
// digits left over or read out of bounds.
TEST(IdentifierRules, NumbersInFullWidthDigitsFailTheirChecks) {
  // U+FF11 is FULLWIDTH DIGIT ONE.
  const std::string one = "\xEF\xBC\x91";
  // The full-width digit takes three bytes, so neither a count of bytes nor subtracting '0' works
  // on it. The outcome differs by pass: card, SIRET and SIREN are dropped, and a NIR stays as
  // doubtful only when it carries a key. The IBAN is not even kept as doubtful, although it has
  // the 27 characters of a French one.
  expect_cases({
      // In each of these the ASCII digits alone pass the Luhn test.
      {"card with a full-width digit after a valid number", card_pass, "4111 1111 1111 1111" + one, std::nullopt},
      {"SIRET whose last digit is full width", siret_pass, "123 456 789 0003" + one, std::nullopt},
      {"SIREN whose last digit is full width", siren_pass, "RCS Lyon 123 456 74" + one, std::nullopt},
      // A NIR's key cannot be checked then: doubtful, and still masked.
      {"NIR with a full-width digit in its year", social_security_pass, "1 " + one + "4 12 76 451 089 46",
       "1 " + one + "4 12 76 451 089 46", kNirDoubtful, Category::nir},
      {"NIR key in full-width digits", social_security_pass, "1 84 12 76 451 089 " + one + one,
       "1 84 12 76 451 089 " + one + one, kNirDoubtful, Category::nir},
      {"NIR without key, one full-width digit", social_security_pass, "1 " + one + "4 12 76 451 089", std::nullopt},
      {"IBAN with a full-width digit", iban_pass, "FR76 3000 6000 0112 3456 7890 18" + one, std::nullopt},
  });
}

TEST(IdentifierRules, LuhnValid) {
  // From the right, every second digit is doubled, 9 is taken off a result above 9, and the sum
  // must be a multiple of 10. For 4111111111111111 the doubled digits give 8 + 7 × 2 = 22 and the
  // others 8, in all 30; ending in 2 makes it 31, which fails.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"4111111111111111", true},
      {"4111111111111112", false},
      {"0", true},   // sum 0 is a multiple of 10
      {"", false},   // nothing to check
      {"4111 1111 1111 1111", false},  // blanks are not digits
      {"79927398713", true},
  };
  for (const auto& [digits, valid] : cases) EXPECT_EQ(luhn_valid(digits), valid) << "digits: " << digits;
}

TEST(IdentifierRules, LabelsCodesAndAddresses) {
  // The reason quotes only the first word of the label, "N°" for "N° de dossier". A date is
  // refused only when it fills the whole value, so "12/03/2021-A" is kept. Four numbers with dots
  // may be a version as well as an address, so the word before them decides, in capitals or not
  // and even across a line break.
  expect_cases({
      {"label value, reason with the label's first word", identifier_label_pass, "N° de dossier : 2021/4567",
       "2021/4567", "Numéro annoncé par « N° »"},
      {"a value that is wholly a date is not an identifier", identifier_label_pass, "Référence : 12/03/2021",
       std::nullopt},
      {"a date with more after it is an identifier", identifier_label_pass, "Référence : 12/03/2021-A",
       "12/03/2021-A", "Numéro annoncé par « Référence »"},
      {"no value after the label", identifier_label_pass, "numéro de dossier : voir plus bas", std::nullopt},
      {"Portalis number, group only", portalis_pass, "Portalis : AB12-C-D34-5678", "AB12-C-D34-5678",
       "Numéro Portalis"},
      {"number plate", number_plate_pass, "véhicule AB-123-CD", "AB-123-CD", "Format d'immatriculation (AA-123-AA)",
       Category::plaque},
      {"reference code", reference_code_pass, "réf. ABC-12-345", "ABC-12-345", "Format de code de référence"},
      {"IPv4 address", ipv4_pass, "IP 192.168.1.10", "192.168.1.10", "Adresse IP"},
      {"a version number is not an address", ipv4_pass, "version 10.0.0.1", std::nullopt},
      {"Version with a capital", ipv4_pass, "Version 10.0.0.1", std::nullopt},
      {"v before the number", ipv4_pass, "v 10.0.0.1", std::nullopt},
      {"VERSION in capitals, line break before", ipv4_pass, "VERSION\n10.0.0.1", std::nullopt},
      {"an address at the very start", ipv4_pass, "10.0.0.1 est joignable", "10.0.0.1", "Adresse IP"},
      {"IPv6 short form", ipv6_pass, "hôte 2001:db8::1", "2001:db8::1", "Adresse IP (IPv6)"},
      {"MAC with colons", mac_address_pass, "00:1A:2B:3C:4D:5E", "00:1A:2B:3C:4D:5E", "Adresse MAC"},
      {"MAC with hyphens, lower case", mac_address_pass, "00-1a-2b-3c-4d-5e", "00-1a-2b-3c-4d-5e", "Adresse MAC"},
  });
}

TEST(IdentifierRules, KeysOfNumbers) {
  const std::vector<Finding> iban = run(iban_pass, "FR76 3000 6000 0112 3456 7890 189");
  ASSERT_EQ(iban.size(), 1u);
  // The key is lower case and without blanks, so the same IBAN typed with other spacing gets the
  // same key.
  EXPECT_EQ(iban[0].key, "IBAN:fr7630006000011234567890189");
  const std::vector<Finding> label = run(identifier_label_pass, "RG n° 21/01234.");
  ASSERT_EQ(label.size(), 1u);
  EXPECT_EQ(label[0].value, "21/01234");
  // The slash is dropped from the key but stays in the value, while the final dot of the text
  // belongs to neither.
  EXPECT_EQ(label[0].key, "NUMERO:2101234");
  // "RG", a blank, "n", the two bytes of the degree sign and another blank make seven bytes before
  // the number.
  EXPECT_EQ(label[0].start, 7u);
}

TEST(IdentifierRules, EveryMatchOfALongTextIsJudged) {
  std::string text;
  // Each round adds one card that passes the Luhn test and one that fails, 400 candidates in all.
  // Exactly half must remain, so a refusal must not end the search, and equal values at different
  // places must not be merged.
  for (int i = 0; i < 200; ++i) text += "carte 4111 1111 1111 1111, fausse 4111 1111 1111 1112. ";
  EXPECT_EQ(run(card_pass, text).size(), 200u);
}

}  // namespace
}  // namespace vq::detect
