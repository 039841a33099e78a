#include "vq/records/shared_text.h"

#include <gtest/gtest.h>

#include <string>

namespace vq::records {
namespace {

// The reasons of a million findings are a handful of texts: each must be
// kept once, and found again however many others come between.
TEST(SharedTexts, OneCopyPerDistinctTextFoundAgainAfterManyOthers) {
  SharedTexts texts;
  const SharedText first = texts.get("Colonne « Nom »");
  for (int i = 0; i < 5000; ++i) (void)texts.get("Même nom que « " + std::to_string(i) + " »");
  const SharedText again = texts.get(std::string("Colonne « Nom »"));
  EXPECT_EQ(&first.str(), &again.str()) << "the same text is shared, not copied";
  EXPECT_EQ(again, "Colonne « Nom »");
  EXPECT_NE(texts.get("Colonne « Ville »"), first);

  // A text made alone equals a shared one of the same characters.
  EXPECT_EQ(SharedText("Colonne « Nom »"), first);
  EXPECT_EQ(SharedText(), "");
  EXPECT_TRUE(SharedText().empty());
}

}  // namespace
}  // namespace vq::records
