// The seventeen kinds of personal data and their constant tables: key (the
// name used outside the engine), label shown to the user, pseudonym prefix,
// overlap priority and the noun of the propagation reason.
//
// Constant data: safe to read from any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vq::detect {

enum class Category : std::uint8_t {
  personne,
  email,
  telephone,
  iban,
  nir,
  carte_bancaire,
  siret,
  adresse,
  lieu,
  date,
  plaque,
  societe,
  nationalite,
  identifiant,
  terme,
  manuel,
  zone,
};

inline constexpr std::size_t kCategoryCount = 17;

// Indexed by the category's value.
extern const std::array<std::string_view, kCategoryCount> CATEGORY_KEYS;
extern const std::array<std::string_view, kCategoryCount> CATEGORY_LABELS;
extern const std::array<std::string_view, kCategoryCount> PSEUDONYM_PREFIXES;
extern const std::array<std::uint8_t, kCategoryCount> CATEGORY_PRIORITIES;
extern const std::array<std::string_view, kCategoryCount> SAME_VALUE_NOUNS;

// Folded words that never form a person's name on their own.
extern const std::array<std::string_view, 88> PERSON_STOP_WORDS;

[[nodiscard]] std::string_view category_key(Category c);
[[nodiscard]] std::string_view category_label(Category c);
[[nodiscard]] std::string_view category_prefix(Category c);
[[nodiscard]] std::uint8_t category_priority(Category c);
[[nodiscard]] std::string_view category_noun(Category c);

// The category whose key equals `key` byte for byte.
[[nodiscard]] std::optional<Category> category_from_key(std::string_view key);

[[nodiscard]] bool is_person_stop_word(std::string_view folded_word);

}  // namespace vq::detect
