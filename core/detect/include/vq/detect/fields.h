// Profile fields: the expression that finds a field's label with its number
// word and separator, the process-wide cache of those expressions, and the
// reading of the identifier value written right after a label.
//
// The cache (FIELD_REGEX_CACHE) is created on first use and only grows; every
// expression in it lives until the process ends, so the references handed
// out stay valid. Its mutex is held for one lookup, compilation and insertion
// and never while an expression is used. All functions here may be called
// from any number of threads at once.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "vq/text/regex.h"

namespace vq::detect {

struct ProfileField;

// The text of the expression for a label fragment: the match runs from the
// label (with the number word it needs) to the end of the separator, that is
// to where the value starts.
[[nodiscard]] std::string profile_field_expression(std::string_view pattern, bool strong);

// The cached expression of a field of the built-in profiles. A built-in
// field that does not compile is a programming error: the process stops.
[[nodiscard]] const text::Regex& profile_field_regex(const ProfileField& field);

// The cached expression of a strong field made from a user's words, or
// nullptr when the words make an expression too large for the engine (the
// field then finds nothing; the refusal is cached too).
[[nodiscard]] const text::Regex* user_field_regex(std::string_view pattern);

// Number of distinct keys ("true|pattern", "false|pattern") in the cache.
[[nodiscard]] std::size_t field_regex_cache_size();

// The end of the identifier value that starts exactly at byte `pos` of
// `text`, or nullopt when no acceptable value starts there: a token of ASCII
// letters, digits and - . / (possibly after a group of at most 3 capitals
// without a digit: 'AB 123456'), then further groups of 1 to 9 capitals and
// digits, one blank before each (letters alone, at most 3, only before the
// first digit). The whole holds a digit and at least 3 letters and digits.
// Trailing ( ) , . : ; » are left out, and a group that loses some ends the
// value.
// Requires: pos <= text.size(), on a character boundary; text valid UTF-8.
[[nodiscard]] std::optional<std::size_t> read_identifier_value(std::string_view text, std::size_t pos);

// The first numeric date inside `value`, as a byte range of it.
[[nodiscard]] std::optional<text::ByteSpan> find_numeric_date(std::string_view value);

}  // namespace vq::detect
