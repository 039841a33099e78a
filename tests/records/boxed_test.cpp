#include "vq/records/boxed.h"

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace vq::records {
namespace {

// Records holding boxes are copied and compared as wholes (a selection is a
// copy of a finding): a copy must own its value, and comparing must read the
// values, never where they stand.
TEST(Boxed, ACopyOwnsItsValueAndComparesByValueLikeAnOptional) {
  Boxed<std::string> cell = "0!B5";
  Boxed<std::string> copy = cell;
  *copy = "0!C7";
  EXPECT_EQ(*cell, "0!B5");
  EXPECT_NE(cell, copy);

  Boxed<std::string> assigned;
  assigned = cell;
  EXPECT_EQ(assigned, cell);
  assigned = assigned;
  EXPECT_EQ(assigned, "0!B5");
  assigned = std::nullopt;
  EXPECT_FALSE(assigned.has_value());

  Boxed<std::string> moved = std::move(copy);
  EXPECT_EQ(moved, "0!C7");

  const struct {
    Boxed<std::string> a;
    Boxed<std::string> b;
    bool equal;
    const char* why;
  } cases[] = {
      {{}, {}, true, "both empty"},
      {{}, std::string(), false, "empty against an empty text"},
      {"x", "x", true, "the same text in two boxes"},
      {"x", "y", false, "two texts"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.a == c.b, c.equal) << c.why;
  }
  EXPECT_EQ(Boxed<std::string>{}, std::nullopt);
}

TEST(BoxedList, ACopyOwnsItsValuesAndAnEmptyListEqualsAnyOther) {
  BoxedList<int> boxes = {1, 2};
  BoxedList<int> copy = boxes;
  copy.push_back(3);
  EXPECT_EQ(boxes, (std::vector<int>{1, 2}));
  EXPECT_EQ(copy, (std::vector<int>{1, 2, 3}));

  BoxedList<int> emptied = {4};
  emptied.clear();
  EXPECT_EQ(emptied, BoxedList<int>{}) << "a list emptied equals one never filled";
  EXPECT_EQ(BoxedList<int>{}, std::vector<int>{});
  EXPECT_EQ(std::span<const int>(BoxedList<int>{}).size(), 0u);
  int sum = 0;
  for (const int value : copy) sum += value;
  EXPECT_EQ(sum, 6);
}

}  // namespace
}  // namespace vq::records
