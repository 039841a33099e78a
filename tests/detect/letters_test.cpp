/*
 * Checks that digits_only keeps ASCII digits in order and drops everything else.
 */
#include "letters.h"

#include <gtest/gtest.h>

namespace vq::detect::detail {
namespace {

TEST(Letters, DigitsOnly) {
  EXPECT_EQ(digits_only("+33 (0)6 \u0661\u0662 12"), "330612") << "only ASCII digits count";
}

}  // namespace
}  // namespace vq::detect::detail
