// The cache of recognised pages: its byte budget, least recently used pages
// dropped first, and the pages stored after a mark forgotten together.
#include <gtest/gtest.h>

#include "ocr/ocr_cache.h"

namespace vq::pdf {
namespace {

std::vector<PageChar> chars(std::size_t count, std::string_view text = "a") {
  return std::vector<PageChar>(count, PageChar{std::string(text)});
}

// What one page of `count` characters is counted at.
std::size_t page_weight(std::size_t count) {
  OcrCache probe;
  probe.store(0, 0, chars(count));
  return probe.bytes();
}

TEST(OcrCache, PagesPastTheBudgetGoLeastRecentlyUsedFirst) {
  OcrCache cache(3 * page_weight(100));
  cache.store(1, 0, chars(100));
  cache.store(1, 1, chars(100));
  cache.store(1, 2, chars(100));
  ASSERT_TRUE(cache.find(1, 0).has_value());  // page 0 is now the most recent
  cache.store(2, 0, chars(100));
  EXPECT_EQ(cache.pages(), 3u);
  EXPECT_TRUE(cache.find(1, 0).has_value());
  EXPECT_FALSE(cache.find(1, 1).has_value()) << "the least recently used page goes";
  EXPECT_TRUE(cache.find(1, 2).has_value());
  EXPECT_TRUE(cache.find(2, 0).has_value());
  EXPECT_LE(cache.bytes(), 3 * page_weight(100));
}

TEST(OcrCache, ReplacingAPageCountsItOnce) {
  OcrCache cache(2 * page_weight(100));
  cache.store(1, 0, chars(100));
  cache.store(1, 0, chars(100, "b"));
  cache.store(1, 1, chars(100));
  EXPECT_EQ(cache.pages(), 2u);
  EXPECT_EQ(cache.find(1, 0).value()[0].text, "b");
  EXPECT_EQ(cache.bytes(), 2 * page_weight(100));
}

TEST(OcrCache, APageLargerThanTheBudgetIsNotKept) {
  OcrCache cache(page_weight(10));
  cache.store(1, 0, chars(10));
  cache.store(1, 1, chars(1000));
  EXPECT_TRUE(cache.find(1, 0).has_value()) << "nothing is dropped for a page that cannot stay";
  EXPECT_FALSE(cache.find(1, 1).has_value());
}

TEST(OcrCache, PagesStoredAfterAMarkAreForgotten) {
  OcrCache cache;
  cache.store(1, 0, chars(10));
  const auto mark = cache.mark();
  cache.store(2, 0, chars(10));
  cache.store(3, 4, chars(10));
  ASSERT_TRUE(cache.find(1, 0).has_value());  // found after the mark, stored before it
  cache.forget_since(mark);
  EXPECT_TRUE(cache.find(1, 0).has_value());
  EXPECT_FALSE(cache.find(2, 0).has_value());
  EXPECT_FALSE(cache.find(3, 4).has_value());
  EXPECT_EQ(cache.bytes(), page_weight(10));
}

}  // namespace
}  // namespace vq::pdf
