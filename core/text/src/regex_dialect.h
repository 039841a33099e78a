// Rewrites a pattern of our dialect into the PCRE2 syntax that means the same.
//
// Pure function: safe to call from any thread.
#pragma once

#include <string>
#include <string_view>

namespace vq::text::detail {

// How `\b`, `\B` and `\d` are written for the engine.
enum class DialectForm {
  // `\b` and `\B` as look-arounds over the word class (Alphabetic, M, Nd, Pc,
  // Join_Control), `\d` as PCRE2's Unicode digit: right on every subject.
  exact,
  // PCRE2's own `\b` and `\B` (letters, numbers and '_' under UCP) and `\d`
  // as [0-9]: several times cheaper, and right on a subject where
  // simple_forms_agree() holds.
  simple,
};

struct TranslatedPattern {
  std::string text;
  // Whether the pattern holds a `\b`, `\B` or `\d`, so that the two forms
  // differ.
  bool has_simple_form = false;
};

// `\b`, `\B` and `\d` written as `form` says; `\s` and `\S` become the
// White_Space property, inside and outside character classes. Everything
// else is copied as written; the numbering of capture groups does not change.
[[nodiscard]] TranslatedPattern translate_dialect(std::string_view pattern, DialectForm form = DialectForm::exact);

}  // namespace vq::text::detail
