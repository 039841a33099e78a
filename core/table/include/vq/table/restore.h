// Putting back, into a pseudonymised text, the values its pseudonyms replaced.
// Pseudonyms (vq/detect/pseudonym.h) are recognised also as people and tools
// alter them: brackets dropped, other letter case, accents on the prefix's
// vowels, a hyphen or nothing for the underscore, blanks inside the
// brackets. A space between prefix and number is read only inside brackets:
// bare, "date 1" or "zone 3" is ordinary French, not a pseudonym.
//
// The pattern is built from the entries on each call; nothing is kept.
//
// Pure functions; any thread. Texts are UTF-8.
#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vq/table/table.h"

namespace vq::table {

struct RestoreOutcome {
  std::string text;                  // the restored text
  std::vector<std::string> unknown;  // matched pseudonyms the table cannot resolve, as written, once each
  std::size_t replaced = 0;          // occurrences replaced
};

// Restores every pseudonym of `entries` found in `text`. Pseudonyms of the
// table that cannot be read are skipped. Fails only when the text is not
// UTF-8 or when the table's prefixes make a pattern too large for the
// regular-expression engine ("motif de restauration : …"), far beyond the
// prefixes the system produces.
[[nodiscard]] std::expected<RestoreOutcome, std::string> restore_text(std::string_view text,
                                                                      std::span<const Correspondence> entries);

// Of the values a pseudonym stands for, the one put back: the text with the
// most characters, ties to the later one; "" for none.
[[nodiscard]] std::string longest_by_chars(std::span<const std::string> texts);

// The pattern piece for one character of an upper-case prefix: a class of
// the accented forms for A, E, I, O and U, the character itself otherwise.
[[nodiscard]] std::string accent_class(char32_t c);

}  // namespace vq::table
