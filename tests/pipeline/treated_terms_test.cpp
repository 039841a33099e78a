// Which of the user's terms an export treats beyond its findings: a term
// kept somewhere by the user's choice, or that a generalised value may still
// show, is left to its findings.
#include "treated_terms.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace vq::pipeline {
namespace {

// Passing general marks the finding as generalised; left out, the finding is one that is replaced
// whole.
records::Detection finding(std::string id, std::string text, std::optional<std::string> general = std::nullopt) {
  records::Detection detection;
  detection.id = std::move(id);
  detection.text = std::move(text);
  detection.general = std::move(general);
  return detection;
}

TEST(TreatedTerms, LeavesWhatAFindingKeeps) {
  struct Case {
    detect::TermList terms;
    std::vector<records::Detection> detections;
    std::unordered_set<std::string> selected;
    std::vector<std::string> treated;
    const char* why;
  };
  // The byte \x1f separates a category from its value: "personne\x1f  Vintrac " yields "Vintrac",
  // whereas entries starting with "dates" or "profil" are settings and yield nothing. Comparison
  // ignores case, accents and repeated blanks, so "HELENE" is a duplicate of "Hélène" and the
  // first spelling is kept. It works on whole words: "Vintracq" does not hold "Vintrac".
  const Case cases[] = {
      {{"Vintrac"}, {finding("b0-1", "Anne Vintrac")}, {"b0-1"}, {"Vintrac"},
       "a surname met only inside a treated full name"},
      {{"Vintrac"}, {}, {}, {"Vintrac"}, "a term the text does not hold at all"},
      {{"personne\x1f  Vintrac "}, {}, {}, {"Vintrac"}, "a term with a category, trimmed"},
      {{"dates\x1fjour,mois", "profil\x1frh"}, {}, {}, {}, "settings are no terms"},
      {{"Vintrac"}, {finding("b0-1", "Anne Vintrac"), finding("b2-1", "Paul VINTRAC")}, {"b0-1"}, {},
       "a finding the user left unselected keeps it, whatever its case"},
      {{"Anne Vintrac"}, {finding("b0-1", "Mme Anne  Vintrac, notaire")}, {}, {},
       "kept by an unselected finding as a run of words"},
      {{"Vintrac"}, {finding("b0-1", "Paul Vintracq")}, {}, {"Vintrac"}, "only whole words are held"},
      {{"Vintrac"}, {finding("c1", "Vintrac 75011", "Paris")}, {"c1"}, {},
       "a generalised finding may keep part of its value"},
      {{"Hélène", "HELENE", "Vintrac"}, {}, {}, {"Hélène", "Vintrac"}, "once by comparison form, in order"},
      {{"  ", "-"}, {}, {}, {}, "nothing to search"},
  };
  for (const Case& c : cases) {
    // The vectors are compared with their order, so the result must follow the order of the user's
    // list, not that of a set.
    EXPECT_EQ(treated_terms(c.terms, c.detections, c.selected), c.treated) << c.why;
  }
}

}  // namespace
}  // namespace vq::pipeline
