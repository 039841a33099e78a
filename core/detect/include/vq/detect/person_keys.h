// One key for the several ways a document writes one person: 'Jean Pierre
// DURAND', 'Jean DURAND' and 'DURAND' alone come to share the key of the most
// complete form, so that they receive one pseudonym.
//
// The unification sees the findings of a whole document only through
// PersonKeySource, so that any record holding a category, a text and a key
// can use it. Pure functions: safe to call from any thread.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vq/detect/category.h"

namespace vq::detect {

struct PersonNameParts {
  // The folded words before the surname, initials and civilities included.
  std::vector<std::string> given_names;
  std::optional<std::string> surname_key;  // match_key of the surname
  bool operator==(const PersonNameParts&) const = default;
};

// The given names and surname key of a person's name as written.
[[nodiscard]] PersonNameParts person_name_parts(std::string_view text);

// What the unification reads of one finding of a document. The views must
// outlive the call.
struct PersonKeySource {
  Category category = Category::terme;
  std::string_view text;
  std::string_view key;
};

// For each source, in order, the key it takes instead of its own, or nullopt
// when it keeps its own. Only sources of category personne ever change.
[[nodiscard]] std::vector<std::optional<std::string>> unified_person_keys(std::span<const PersonKeySource> sources);

}  // namespace vq::detect
