/*
 * Turns a category into its texts and priority by using its enum value as an index into parallel
 * tables, and gets a category back from its key by scanning in that same order.
 */
#include "vq/detect/category.h"

#include <algorithm>

namespace vq::detect {
namespace {

// The accessors below index without a range check, so c must be below kCategoryCount.
std::size_t index(Category c) { return static_cast<std::size_t>(c); }

}  // namespace

std::string_view category_key(Category c) { return CATEGORY_KEYS[index(c)]; }
std::string_view category_label(Category c) { return CATEGORY_LABELS[index(c)]; }
std::string_view category_prefix(Category c) { return PSEUDONYM_PREFIXES[index(c)]; }
std::uint8_t category_priority(Category c) { return CATEGORY_PRIORITIES[index(c)]; }
std::string_view category_noun(Category c) { return SAME_VALUE_NOUNS[index(c)]; }

// The match is exact: "iban" sits at index 3 and gives the category of value 3, while "IBAN" gives
// nullopt.
std::optional<Category> category_from_key(std::string_view key) {
  for (std::size_t i = 0; i < kCategoryCount; ++i) {
    if (CATEGORY_KEYS[i] == key) return static_cast<Category>(i);
  }
  return std::nullopt;
}

bool is_person_stop_word(std::string_view folded_word) {
  return std::find(PERSON_STOP_WORDS.begin(), PERSON_STOP_WORDS.end(), folded_word) !=
         PERSON_STOP_WORDS.end();
}

}  // namespace vq::detect
