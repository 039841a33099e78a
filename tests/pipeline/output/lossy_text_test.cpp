/*
 * Checks that ill-formed UTF-8 becomes U+FFFD, one for each maximal ill-formed part, while
 * well-formed text around it is kept.
 */
#include "lossy_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vq::pipeline {
namespace {

TEST(LossyText, ReplacesEachMaximalIllFormedSubpartOnce) {
  struct Case {
    const char* why;
    std::string bytes;
    std::string text;
  };
  const std::string r = "\xEF\xBF\xBD";
  // Literals such as "a\x80" "b" are split because a hex escape takes every hex digit after it,
  // and 'b' is one.
  const std::vector<Case> cases = {
      {"well-formed text is kept", "Été €😀", "Été €😀"},
      {"a stray continuation byte", "a\x80" "b", "a" + r + "b"},
      {"a sequence cut short is one replacement", "a\xE2\x82" "b", "a" + r + "b"},
      {"cut short at the very end", "a\xF0\x9F\x98", "a" + r},
      {"two bytes that open nothing", "\xFF\xFE", r + r},
      {"an overlong form is two", "\xC0\xAF", r + r},
      {"a surrogate is three", "\xED\xA0\x80", r + r + r},
      {"above U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
      {"a good character right after a cut one is kept", "\xC3" "\xC3\xA9", r + "é"},
  };
  for (const Case& c : cases) EXPECT_EQ(lossy_text(c.bytes), c.text) << c.why;
}

}  // namespace
}  // namespace vq::pipeline
