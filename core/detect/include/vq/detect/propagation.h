// The spreading of found values to their other occurrences: a surname alone,
// a first name, a town without its postal code, a company's first word, the
// same number further on. Also the whole-word occurrence search it is built
// on, and the reading of a person's surname and first names.
//
// Every function works on its arguments and local state only: safe to call
// from any number of threads at once.
// Requires, everywhere: texts are valid UTF-8.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vq/detect/finding.h"
#include "vq/text/regex.h"

namespace vq::detect {

inline constexpr std::size_t kUppercaseNonNameCount = 90;

// Upper-case words that are never names, compared byte for byte.
extern const std::array<std::string_view, kUppercaseNonNameCount> UPPERCASE_NON_NAMES;
[[nodiscard]] bool is_uppercase_non_name(std::string_view word);

// Adds to `findings` every further occurrence of the values of `known` (whose
// offsets may refer to another text), keyed like their source, then sorts the
// whole list by start (stable). Known findings that were themselves spread
// (is_spread_reason) are not sources. An added finding never overlaps
// a finding of the list nor another added one.
void propagate_findings(std::string_view text, std::vector<Finding>& findings, std::span<const Finding> known);

// Every whole-word occurrence of `value` in `text`, ignoring case, accents and
// the kind and amount of white space between words, in increasing order; for
// values of 5 or more letters and digits also those cut by a line break
// inside a word.
[[nodiscard]] std::vector<text::ByteSpan> propagate_names(std::string_view text, std::string_view value);

// propagate_names of one value over many texts, the value read once.
class NameOccurrences {
 public:
  explicit NameOccurrences(std::string_view value);
  // What propagate_names(text, value) gives.
  [[nodiscard]] std::vector<text::ByteSpan> in(std::string_view text) const;

 private:
  std::string needle_;
  bool tolerant_ = false;
};

// One search pass of propagate_names for a needle already folded and with its
// words joined by single blanks.
[[nodiscard]] std::vector<text::ByteSpan> find_word_matches(std::string_view text, std::string_view needle,
                                                            bool tolerate_line_breaks);

// The word of a person's value taken as the surname: of the words of at
// least 3 characters, the first without a lower-case letter, else the last;
// none when fewer than two such words.
[[nodiscard]] std::optional<std::string> pick_surname(std::string_view value);

// The known first names written before the surname, as written in value.
[[nodiscard]] std::vector<std::string> first_names_of(std::string_view value);

}  // namespace vq::detect
