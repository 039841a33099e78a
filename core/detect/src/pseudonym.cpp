/*
 * Writes pseudonyms such as [LIEU_3] and reads them back, with one prefix test shared by the
 * reader and the choice of a key's prefix.
 */
#include "vq/detect/pseudonym.h"

#include <algorithm>

#include <fmt/core.h>

#include "letters.h"

namespace vq::detect {

bool is_pseudonym_prefix(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) { return detail::is_ascii_upper(c) || c == '_'; });
}

std::string format_pseudonym(std::string_view prefix, std::uint64_t number) {
  return fmt::format("[{}_{}]", prefix, number);
}

std::string_view pseudonym_prefix(std::string_view key, Category category) {
  const std::size_t colon = key.find(':');
  // 'LIEU:paris' gives LIEU, a view into key; an empty or lower-case part before the colon falls
  // back to the category.
  if (colon != std::string_view::npos && is_pseudonym_prefix(key.substr(0, colon))) return key.substr(0, colon);
  return category_prefix(category);
}

std::optional<PseudonymParts> split_pseudonym(std::string_view inside) {
  // A prefix may itself hold underscores, so the last one separates: 'A_B_12' gives A_B and 12.
  const std::size_t split = inside.rfind('_');
  if (split == std::string_view::npos) return std::nullopt;
  return PseudonymParts{inside.substr(0, split), inside.substr(split + 1)};
}

std::optional<PseudonymParts> read_pseudonym(std::string_view text) {
  // Passing both tests takes two characters, so size() - 2 below cannot wrap.
  if (!text.starts_with('[') || !text.ends_with(']')) return std::nullopt;
  const auto parts = split_pseudonym(text.substr(1, text.size() - 2));
  if (!parts || !is_pseudonym_prefix(parts->prefix) || parts->number.empty() ||
      !std::ranges::all_of(parts->number, detail::is_ascii_digit))
    return std::nullopt;
  return parts;
}

}  // namespace vq::detect
