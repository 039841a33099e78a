/*
 * Pins the fixed beginnings by which a finding's reason tells whether the user asked for it or
 * spreading produced it. The tests go from the constants' bytes, through the two functions that
 * recognise them, to the reasons detection really writes. The last one checks that
 * finding_priority and mask_date_parts treat the same beginning alike.
 */
#include "vq/detect/reasons.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "block_detection.h"
#include "option_terms.h"
#include "rules.h"
#include "vq/detect/detect.h"

namespace vq::detect {
namespace {

using test::term;

// The interface reads the same bytes: they must not move.
TEST(Reasons, TheBeginningsAreTheBytesTheInterfaceReads) {
  // The sizes count bytes, not characters: é and ê take two each in UTF-8, so 15 characters make
  // 16 bytes and "Même " with its blank makes 6.
  EXPECT_EQ(kUserTermReasonStart, "Ajout\xc3\xa9 par vous");
  EXPECT_EQ(kUserTermReasonStart.size(), 16u);
  EXPECT_EQ(kSpreadReasonStart, "M\xc3\xaame ");
  EXPECT_EQ(kSpreadReasonStart.size(), 6u);
}

TEST(Reasons, WhatIsRecognised) {
  struct Row {
    std::string reason;
    bool user_term;
    bool spread;
    const char* why;
  };
  const std::vector<Row> rows = {
      {"Ajouté par vous (toutes les occurrences)", true, false, "the user term pass writes this one"},
      {"Ajouté par vous", true, false, "the beginning alone is enough"},
      {"Nom Ajouté par vous", false, false, "it must begin the reason"},
      {"ajouté par vous", false, false, "compared byte for byte"},
      {"Même nom que « DURAND »", false, true, "a spread name"},
      {"Même", false, false, "the blank belongs to the beginning"},
      {"même lieu que « LYON »", false, false, "compared byte for byte"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(is_user_term_reason(r.reason), r.user_term) << r.why << ": " << r.reason;
    EXPECT_EQ(is_spread_reason(r.reason), r.spread) << r.why << ": " << r.reason;
  }
}

TEST(Reasons, TheEngineWritesWhatItRecognises) {
  const std::vector<Finding> user = detect("Dupont signe.", {term("personne", "Dupont")});
  ASSERT_EQ(user.size(), 1u);
  EXPECT_EQ(user[0].reason, kUserTermReason);

  // The first DURAND follows a civility; the second stands alone and can only come from spreading.
  const std::vector<Finding> spread = detect_block("Monsieur DURAND écrit. Réponse de DURAND.", {});
  ASSERT_EQ(spread.size(), 2u);
  EXPECT_EQ(spread[1].reason, spread_reason(Category::personne, "DURAND"));
  EXPECT_EQ(spread[1].reason, "Même nom que « DURAND »");
  EXPECT_TRUE(is_spread_reason(spread[1].reason));
}

// The overlap priority and the cutting of dates read one beginning: a date
// that wins as the user's is also never cut as the user's.
TEST(Reasons, PriorityAndDateCuttingAgree) {
  // The reason is just the beginning, without the rest of the full sentence, and that must be
  // enough for both readers.
  Finding date{"12/03/2021", std::string(kUserTermReasonStart), "DATE:12032021", 0, 10, true, Category::date};
  EXPECT_EQ(finding_priority(date), 100u);
  std::vector<Finding> findings = {date};
  // A dates option is set, yet the list must come back equal to the one date put in.
  mask_date_parts(findings, dates_option({term("dates", "A=a")}));
  EXPECT_EQ(findings, std::vector<Finding>{date});
}

}  // namespace
}  // namespace vq::detect
