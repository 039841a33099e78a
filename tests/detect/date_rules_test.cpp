/*
 * Tests the date rules below the level of the full detection routine, by calling the passes
 * directly on a shared vector of findings. date_pass fills the vector, tick_dates sets the ticks
 * from profiles and document type, and mask_date_parts then replaces whole dates by the parts to
 * hide. Each pass works on what the one before it left, so the order of the calls matters. Some
 * expectations depend on the order of the findings, which is not always the order of the text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "option_terms.h"
#include "rules.h"

namespace vq::detect {
namespace {

using test::term;

std::vector<Finding> dates_of(std::string_view text) {
  std::vector<Finding> findings;
  date_pass(findings, text, DETECTION_REGEXES());
  return findings;
}

// The date pass, the ticking and the partial masking in the routine's order.
std::vector<Finding> masked(std::string_view text, const TermList& options,
                            std::span<const Profile* const> profiles = {}) {
  std::vector<Finding> findings = dates_of(text);
  // Ticking comes before the cutting because a part takes over the tick of the date it was cut
  // from.
  tick_dates(findings, profiles, doctype_option(options));
  mask_date_parts(findings, dates_option(options));
  return findings;
}

TEST(DateRules, BirthContextInTheThirtyBytesBefore) {
  struct Row {
    const char* why;
    std::string text;
    bool birth;
  };
  // The window is counted in bytes. 'née le ' takes 8 because 'é' takes 2, so 22 blanks make 30
  // and still fit, while 23 make 31 and do not. In the accented row 'née le' and 25 blanks make 32
  // bytes, so the window opens on the second byte of 'é'. That literal is written in two pieces
  // because the 'e' after \xA9 would otherwise be read as another hex digit.
  const std::vector<Row> rows = {
      {"né le", "né le 12/03/1985", true},
      {"née le", "née le 12/03/1985", true},
      {"label of a form", "Date de naissance : 12/03/1985", true},
      {"né(e) before a written date", "né(e) le 1er mars 1985", true},
      {"a capital Né", "Né le 12/03/1985", true},
      {"no context", "le 12/03/1985", false},
      // 'née le ' (8 bytes) then 23 blanks: the context starts 31 bytes before the date.
      {"context one byte too far", "née le " + std::string(23, ' ') + "12/03/1985", false},
      {"context just inside the window", "née le " + std::string(22, ' ') + "12/03/1985", true},
      // The window starts inside 'é' (2 bytes) and moves past it: 'e le ' alone
      // is no birth context.
      {"window starting inside an accented letter", "n\xC3\xA9" "e le" + std::string(25, ' ') + "12/03/1985",
       false},
      {"a line feed between label and date", "Date de naissance :\n12/03/1985", false},
  };
  for (const Row& row : rows) {
    const std::vector<Finding> found = dates_of(row.text);
    // The lines below read the first finding, so the test has to stop here when there is none.
    ASSERT_EQ(found.size(), 1u) << row.why << "\ntext: " << row.text;
    EXPECT_EQ(found[0].reason, row.birth ? "Date de naissance" : "Format de date") << row.why;
    EXPECT_EQ(found[0].checked, row.birth) << row.why;
    EXPECT_EQ(found[0].category, Category::date) << row.why;
  }
}

TEST(DateRules, NumericDatesComeBeforeWrittenOnes) {
  const std::vector<Finding> found = dates_of("le 5 mars 2020 puis le 06/04/2021");
  ASSERT_EQ(found.size(), 2u);
  // Numeric dates are collected before written ones, so this one comes first although it stands
  // later in the text.
  EXPECT_EQ(found[0].value, "06/04/2021");
  EXPECT_EQ(found[1].value, "5 mars 2020");
}

TEST(DateRules, TickingByProfileOrDocumentType) {
  // The samples are picked by their flags and not by id, so the test does not depend on which
  // entries carry them.
  const Profile* ticking = nullptr;
  const Profile* plain = nullptr;
  for (const Profile& p : PROFILES) {
    if (p.dates_checked && ticking == nullptr) ticking = &p;
    if (!p.dates_checked && plain == nullptr) plain = &p;
  }
  ASSERT_NE(ticking, nullptr);
  ASSERT_NE(plain, nullptr);
  std::string_view all_dates_type;
  std::string_view other_type;
  for (const DocFamily& family : DOC_FAMILIES) {
    for (const DocType& t : family.types) {
      if (t.dates_all && all_dates_type.empty()) all_dates_type = t.id;
      if (!t.dates_all && other_type.empty()) other_type = t.id;
    }
  }
  ASSERT_FALSE(all_dates_type.empty());

  const std::string text = "signé le 05/04/2020";
  // One profile that ticks dates is enough, even when it comes after one that does not.
  const std::vector<const Profile*> with_ticking = {plain, ticking};
  const std::vector<const Profile*> without = {plain};
  EXPECT_TRUE(masked(text, {}, with_ticking).front().checked);
  EXPECT_FALSE(masked(text, {}, without).front().checked);
  EXPECT_TRUE(masked(text, {term("doctype", all_dates_type)}, without).front().checked);
  EXPECT_FALSE(masked(text, {term("doctype", other_type)}, without).front().checked);
  EXPECT_FALSE(masked(text, {}).front().checked);
}

TEST(DateRules, BirthYearAloneWhileOtherDatesStayWhole) {
  // N sets the parts to mask for birth dates and A for other dates, with j for the day, m for the
  // month and a for the year. All three letters together leave the date in one piece.
  const std::vector<Finding> found =
      masked("Mme X, née le 12/03/1985, a signé le 05/04/2020.", {term("dates", "N=a;A=jma")});
  ASSERT_EQ(found.size(), 2u);
  // The birth date comes first in the text, but its cut part is added after the findings that stay
  // whole.
  EXPECT_EQ(found[0].value, "05/04/2020");
  EXPECT_EQ(found[0].reason, "Format de date");
  EXPECT_EQ(found[1].value, "1985");
  EXPECT_EQ(found[1].reason, "Date de naissance — seulement l'année");
  EXPECT_EQ(found[1].key, "ANNEE:1985");
  EXPECT_TRUE(found[1].checked);
  // Offsets count bytes: 'Mme X, née le ' takes 15 with the two-byte 'é', and the year starts 6
  // bytes into the date, so 15 + 6 = 21.
  EXPECT_EQ(found[1].start, 21u);
  EXPECT_EQ(found[1].end, 25u);
}

TEST(DateRules, PartKeysAgreeAcrossWritings) {
  struct Row {
    const char* why;
    std::string text;
    std::string dates;
    std::string value;
    std::string key;
  };
  // Month keys have two digits and day keys have no leading zero, so 'mars', '03' and '3' share
  // MOIS:03, and '05' becomes JOUR:5. The value keeps the spelling of the text.
  const std::vector<Row> rows = {
      {"month name", "le 5 mars 2020", "A=m", "mars", "MOIS:03"},
      {"month number with zero", "le 05/03/2020", "A=m", "03", "MOIS:03"},
      {"month number without zero", "le 5/3/2020", "A=m", "3", "MOIS:03"},
      {"month in capitals with accent", "le 12 AOÛT 1999", "A=m", "AOÛT", "MOIS:08"},
      {"day 1er", "le 1er mars 2020", "A=j", "1er", "JOUR:1"},
      {"day with zero", "le 05/03/2020", "A=j", "05", "JOUR:5"},
      {"year", "le 05.03.2020", "A=a", "2020", "ANNEE:2020"},
  };
  for (const Row& row : rows) {
    const std::vector<Finding> found = masked(row.text, {term("dates", row.dates)});
    ASSERT_EQ(found.size(), 1u) << row.why << "\ntext: " << row.text;
    EXPECT_EQ(found[0].value, row.value) << row.why;
    EXPECT_EQ(found[0].key, row.key) << row.why;
    // The first 14 characters are the reason of the whole date; a cut part has a note on the
    // masked part after it.
    EXPECT_EQ(found[0].reason.substr(0, 14), "Format de date") << row.why;
    EXPECT_FALSE(found[0].checked) << row.why << ": a part keeps the date's tick";
  }
}

TEST(DateRules, NothingToMaskUnticksAndAllPartsKeepTheDate) {
  const std::vector<Finding> found =
      masked("née le 12/03/1985, signé le 05/04/2020", {term("dates", "N=jma;A=")});
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].value, "12/03/1985");
  EXPECT_TRUE(found[0].checked);
  // With an empty part list the date stays in the findings, whole and without a tick; it is not
  // removed.
  EXPECT_EQ(found[1].value, "05/04/2020");
  EXPECT_FALSE(found[1].checked);
}

TEST(DateRules, UserDatesAreNeverCutAndPartsComeLast) {
  const std::string text = "le 05/04/2020, le 06/05/2021, vu le 07/06/2022";
  std::vector<Finding> findings = dates_of(text);
  // A copy, so it survives the erase below. It differs from a detected date in its reason alone,
  // the text that marks a finding as added by the user.
  Finding user = findings[2];
  user.reason = "Ajouté par vous (toutes les occurrences)";
  findings.erase(findings.begin() + 2);
  add_finding(findings, text, 0, 2, Category::lieu, "autre");
  findings.push_back(user);
  mask_date_parts(findings, dates_option({term("dates", "A=a")}));

  std::vector<std::string> values;
  for (const Finding& f : findings) values.push_back(f.value);
  // The place and the user's date keep their relative order, and the two years follow in the order
  // of the dates they came from.
  EXPECT_EQ(values, (std::vector<std::string>{"le", "07/06/2022", "2020", "2021"}));
  EXPECT_EQ(findings[1].reason, "Ajouté par vous (toutes les occurrences)");
}

TEST(DateRules, AValueNotInThreePiecesStaysWhole) {
  const std::string text = "x";
  // This date has a month and a year but no day. With two pieces instead of three it cannot be
  // split, so the request for the month leaves it as it is.
  std::vector<Finding> findings = {Finding{"mars 2020", "Format de date", "DATE:mars2020", 0, 9, false, Category::date}};
  mask_date_parts(findings, dates_option({term("dates", "A=m")}));
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0].value, "mars 2020");
}

}  // namespace
}  // namespace vq::detect
