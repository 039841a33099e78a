// The reasons that are read back, not only shown: code elsewhere recognises
// two kinds of finding by how its reason begins. A term the user added wins
// every overlap and its dates are never cut into parts; an occurrence spread
// from a found value is never spread again. The interface reads the same
// beginnings, so these texts are part of what the engine promises.
//
// Constants and pure functions: safe to use from any thread.
#pragma once

#include <string>
#include <string_view>

#include "vq/detect/category.h"

namespace vq::detect {

// The reason of every occurrence of a term the user added.
inline constexpr std::string_view kUserTermReason = "Ajouté par vous (toutes les occurrences)";

// How the reason of a user's term begins: 16 bytes in UTF-8.
inline constexpr std::string_view kUserTermReasonStart = "Ajouté par vous";

// How the reason of a spread occurrence begins: 6 bytes in UTF-8.
inline constexpr std::string_view kSpreadReasonStart = "Même ";

static_assert(kUserTermReason.starts_with(kUserTermReasonStart));

[[nodiscard]] inline bool is_user_term_reason(std::string_view reason) { return reason.starts_with(kUserTermReasonStart); }

[[nodiscard]] inline bool is_spread_reason(std::string_view reason) { return reason.starts_with(kSpreadReasonStart); }

// "Même nom que « Jean DUPONT »": the reason of an occurrence spread from a
// value of `category` written `source_value` (its blanks already collapsed).
[[nodiscard]] std::string spread_reason(Category category, std::string_view source_value);

}  // namespace vq::detect
