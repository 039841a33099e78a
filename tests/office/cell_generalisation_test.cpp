// The generalised values of cells, rule by rule.
#include "vq/office/cell_generalisation.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vq::office {
namespace {

// One value put through one rule. An expected nullopt means that the rule gives no generalised
// value, which is not the same as an empty string; `why` is printed when the row fails.
struct Case {
  const char* text;
  const char* rule;
  std::optional<std::string> expected;
  const char* why;
};

// The rows also fix how each result is formed. For "tranche" the number is lowered to a multiple
// of ten and 9 is added for the upper end: "1 250,50" reads as 1250.5, hence 1250-1259. For
// "departement" five digits keep their first two, but three when they begin with 97 or 98, so
// 97411 gives 974XX. For "mois" a date whose month cannot be one falls back to the year:
// 12/25/2021 gives 2021. The no-break spaces are written as escapes because they look like plain
// spaces in the source.
TEST(GeneraliseCellValue, EveryRule) {
  const Case cases[] = {
      {"15/03/1985", "annee", "1985", "day/month/year"},
      {"Né le 5.3.1985 à Lyon", "annee", "1985", "dotted date inside a sentence"},
      {"1985-03-15", "annee", "1985", "year-month-day"},
      {"Promotion 2021", "annee", "2021", "a year alone"},
      {"15/03/85", "annee", std::nullopt, "two-digit year"},
      {"15/03/1875", "annee", std::nullopt, "years run from 1900"},
      {"  15/03/2099 ", "annee", "2099", "blanks around are trimmed"},
      {"5/3/2021", "mois", "03/2021", "month padded to two digits"},
      {"2021-03-15", "mois", "03/2021", "year-month-day"},
      {"Promotion 2021", "mois", "2021", "no month to keep"},
      {"2021/03/15", "mois", "2021", "the year alone is the leftmost match"},
      {"12/25/2021", "mois", "2021", "a month above 12 is a day: only the year is kept"},
      {"31/13/2021", "mois", "2021", "13 is no month either"},
      {"01/12/2021", "mois", "12/2021", "12 is still a month"},
      {"3/4/2020 puis 5/6/2021", "mois", "04/2020", "the first date counts"},
      {"75011 Paris", "departement", "75XXX", "mainland"},
      {"97411 Saint-Pierre", "departement", "974XX", "overseas département"},
      {"98000", "departement", "980XX", "overseas territory"},
      {"20000 Ajaccio", "departement", "20XXX", "Corsica as written"},
      {"7501", "departement", std::nullopt, "four digits"},
      {"750112", "departement", std::nullopt, "six digits"},
      {"37", "tranche", "30-39", "whole number"},
      {"37,5", "tranche", "30-39", "decimal comma"},
      {"1 250,50", "tranche", "1250-1259", "space between thousands"},
      {"1\u00a0250,50", "tranche", "1250-1259", "no-break space between thousands"},
      {"1\u202f250", "tranche", std::nullopt, "narrow no-break space is not removed"},
      {"5", "tranche", "0-9", "below ten"},
      {"100", "tranche", "100-109", "a round hundred"},
      {"-4", "tranche", std::nullopt, "negative"},
      {"-0", "tranche", "0-9", "minus zero is not negative, and prints without its sign"},
      {"37 ans", "tranche", std::nullopt, "a unit"},
      {"3,7,5", "tranche", std::nullopt, "two decimal separators"},
      {"1e400", "tranche", std::nullopt, "not finite"},
      {"4.2e1", "tranche", "40-49", "exponent"},
      {"Jean-Pierre Garnier", "initiales", "J.-P. G.", "hyphenated first name"},
      {"élodie garnier", "initiales", "É. G.", "lower case and accent"},
      {"Jean--Pierre", "initiales", "J.-P.", "empty pieces dropped"},
      {"M. Garnier", "initiales", "M. G.", "a civility is a word"},
      {"12 rue", "initiales", "R.", "words beginning with a digit are dropped"},
      {"2024", "initiales", std::nullopt, "no word left"},
      {"straße", "initiales", "S.", "first character only"},
      {"ßaa", "initiales", "SS.", "full upper-case mapping"},
      {"Anne-2b", "initiales", "A.-2.", "a later piece gives its first character whatever it is"},
      {"15/03/1985", "Annee", std::nullopt, "rules compare exactly"},
      {"15/03/1985", "année", std::nullopt, "rules compare exactly"},
      {"15/03/1985", "", std::nullopt, "no rule"},
  };
  // The rows are independent of each other and EXPECT lets the loop go on, so one run lists every
  // rule that fails. Comparing optionals catches both a wrong value and a value given where none
  // is due; the message shows the rule and the text, since rows share one source line.
  for (const Case& c : cases) {
    EXPECT_EQ(generalise_cell_value(c.text, c.rule), c.expected) << c.rule << " « " << c.text << " »: " << c.why;
  }
}

}  // namespace
}  // namespace vq::office
