// Rewrites a pattern of our dialect into the PCRE2 syntax that means the same.
//
// Pure function: safe to call from any thread.
#pragma once

#include <string>
#include <string_view>

namespace vq::text::detail {

// `\b` and `\B` become look-arounds over the word class (Alphabetic, M, Nd,
// Pc, Join_Control); `\s` and `\S` become the White_Space property, inside
// and outside character classes. Everything else is copied as written; the
// numbering of capture groups does not change.
[[nodiscard]] std::string translate_dialect(std::string_view pattern);

}  // namespace vq::text::detail
