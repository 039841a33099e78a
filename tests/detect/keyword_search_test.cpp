// The one-reading keyword search must give, for every keyword, the first
// occurrence that a search for that keyword alone gives.
#include "keyword_search.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "vq/detect/catalogue.h"

namespace vq::detect {
namespace {

std::vector<std::size_t> one_by_one(const std::vector<std::string_view>& keywords, std::string_view text) {
  std::vector<std::size_t> out;
  for (const std::string_view k : keywords) {
    const std::size_t at = text.find(k);
    out.push_back(at == std::string_view::npos ? detail::KeywordSearch::npos : at);
  }
  return out;
}

TEST(KeywordSearch, FirstOccurrencesAsEachKeywordAloneFindsThem) {
  // Keywords inside others, sharing prefixes and suffixes, repeated, and
  // empty: where the failure links and the inherited ends matter.
  const std::vector<std::string_view> keywords = {"he", "she", "his", "hers", "e", "ab", "abab", "bab",
                                                  "he", "", "aab", "zz"};
  const detail::KeywordSearch search(keywords);
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> letter(0, 6);
  for (int i = 0; i < 5000; ++i) {
    std::string text;
    for (int n = static_cast<int>(rng() % 30); n > 0; --n) text += "abehrsz"[letter(rng)];
    ASSERT_EQ(search.first_occurrences(text), one_by_one(keywords, text)) << text;
  }
}

TEST(KeywordSearch, CatalogueKeywordsInFoldedText) {
  std::vector<std::string_view> keywords;
  for (const DocFamily& family : DOC_FAMILIES) {
    for (const DocType& type : family.types) keywords.insert(keywords.end(), type.keywords.begin(), type.keywords.end());
  }
  std::string text;
  for (std::size_t i = 0; i < keywords.size(); i += 3) text += std::string(keywords[i]) + " -- ";
  text += "\xC3\xA9t\xC3\xA9 fin";  // bytes no keyword holds
  const detail::KeywordSearch search(keywords);
  EXPECT_EQ(search.first_occurrences(text), one_by_one(keywords, text));
}

}  // namespace
}  // namespace vq::detect
