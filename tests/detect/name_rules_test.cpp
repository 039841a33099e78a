/*
 * Runs the person and company name rules on candidates placed inside short sentences and checks
 * what they append to a list of findings. Each row is joined into one text, and the length of its
 * first part is passed as the candidate's byte offset, so positions are checked against the whole
 * text. A row without an expected value demands an empty list, the others exactly one finding. The
 * tests at the end hold only the tables; the two helpers do the checking.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "rules.h"

namespace vq::detect {
namespace {

// The candidate is written between its announcing word and the rest of the
// sentence, as the patterns give it.
struct Case {
  const char* why;
  std::string before;
  std::string candidate;
  std::string after;
  std::optional<std::string> expected;
};

void expect_persons(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const std::string text = c.before + c.candidate + c.after;
    std::vector<Finding> found;
    detect_person_names(found, text, c.before.size(), c.candidate);
    if (!c.expected) {
      // The message is built only when the expectation fails, so front() is not reached on an
      // empty list.
      EXPECT_TRUE(found.empty()) << c.why << "\ncandidate: " << c.candidate << "\nfound: " << found.front().value;
      continue;
    }
    // A wrong count leaves the helper here, before found[0] is read, and the remaining rows of the
    // table are not run.
    ASSERT_EQ(found.size(), 1u) << c.why << "\ncandidate: " << c.candidate;
    EXPECT_EQ(found[0].value, *c.expected) << c.why << "\ncandidate: " << c.candidate;
    // Each person name in the table starts at the candidate's first byte; words are dropped from
    // its end only.
    EXPECT_EQ(found[0].start, c.before.size()) << c.why;
    EXPECT_EQ(found[0].reason, "Nom précédé d'une civilité") << c.why;
    EXPECT_EQ(found[0].category, Category::personne) << c.why;
  }
}

void expect_companies(const std::vector<Case>& cases) {
  const std::string reason = "Nom après « société »";
  for (const Case& c : cases) {
    const std::string text = c.before + c.candidate + c.after;
    std::vector<Finding> found;
    detect_company_name(found, text, c.before.size(), c.candidate, reason);
    if (!c.expected) {
      EXPECT_TRUE(found.empty()) << c.why << "\ncandidate: " << c.candidate << "\nfound: " << found.front().value;
      continue;
    }
    ASSERT_EQ(found.size(), 1u) << c.why << "\ncandidate: " << c.candidate;
    EXPECT_EQ(found[0].value, *c.expected) << c.why << "\ncandidate: " << c.candidate;
    // The name may start later than the candidate, so the span is cut out of the text. With
    // "société " (10 bytes) before "« DUPONTEL »", the quote and its blank take 3 bytes: start is
    // 13, the exclusive end 24.
    EXPECT_EQ(text.substr(found[0].start, found[0].end - found[0].start), *c.expected) << c.why;
    EXPECT_EQ(found[0].reason, reason) << c.why;
    EXPECT_EQ(found[0].category, Category::societe) << c.why;
  }
}

TEST(NameRules, PersonAfterACivility) {
  expect_persons({
      {"the run stops before the comma", "M. ", "Jean DUPONT", ", avocat", "Jean DUPONT"},
      {"a function ends the name", "Maître ", "DUPONT Avocat", "", "DUPONT"},
      {"trailing particles are dropped", "Madame ", "Marie DE LA", "", "Marie"},
      {"lower case on the next line is the sentence", "M. ", "DUPONT\nLe", " tribunal", "DUPONT"},
      {"capitals on the next line stay", "M. ", "DUPONT\nLEROY", "", "DUPONT\nLEROY"},
      {"a particle alone", "M. ", "LE", "", std::nullopt},
      {"only particles", "M. ", "DE LA", "", std::nullopt},
      {"an upper-case non-name", "M. ", "CDI", "", std::nullopt},
      {"the first word is never tested as a function", "M. ", "Avocat DUPONT", "", "Avocat DUPONT"},
      {"a particle inside the name stays", "Madame ", "Claire de Villiers", "", "Claire de Villiers"},
  });
}

// The table has no row for a name ended by a plain stop word; it shows legal forms, "ET" and "&"
// ending one, while "LA" in front of "ROCHE" is kept.
TEST(NameRules, CompanyAfterALegalForm) {
  expect_companies({
      {"the legal form after the name ends it", "", "DUPONT CONSEIL SAS au capital", " de 1 000 euros",
       "DUPONT CONSEIL"},
      {"a connector ends the name", "SAS ", "DUPONT ET FILS", "", "DUPONT"},
      {"an ampersand ends a mixed-case name", "société ", "Dupont Frères & Fils", "", "Dupont Frères"},
      {"a leading stop word stays when a name follows", "SARL ", "LA ROCHE", "", "LA ROCHE"},
      {"only stop words", "", "SAS SARL", "", std::nullopt},
      {"fewer than three letters", "SAS ", "AB", "", std::nullopt},
      {"an upper-case non-name", "la ", "SNCF", "", std::nullopt},
      {"the name starts at its first letter", "société ", "« DUPONTEL »", "", "DUPONTEL »"},
      {"digits count as the name's start", "SAS ", "3D CONCEPT", "", "3D CONCEPT"},
  });
}

}  // namespace
}  // namespace vq::detect
