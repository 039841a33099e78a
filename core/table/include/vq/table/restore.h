// Putting back, into a pseudonymised text, the values its pseudonyms replaced.
// Pseudonyms (vq/detect/pseudonym.h) are recognised also as people and tools
// alter them: brackets dropped, other letter case, accents on the prefix's
// vowels, a hyphen or nothing for the underscore, blanks inside the
// brackets. A space between prefix and number is read only inside brackets:
// bare, "date 1" or "zone 3" is ordinary French, not a pseudonym.
//
// restore_text builds its pattern from the entries on each call; a Restorer
// builds it once, for the many texts of one document.
//
// Pure functions; any thread. A Restorer is immutable once built: its const
// methods may run on any number of threads at once. Texts are UTF-8.
#pragma once

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vq/table/table.h"
#include "vq/text/regex.h"

namespace vq::table {

struct RestoreOutcome {
  std::string text;                  // the restored text
  std::vector<std::string> unknown;  // matched pseudonyms the table cannot resolve, as written, once each
  std::size_t replaced = 0;          // occurrences replaced
};

// One pseudonym met in a text: bytes [start, end) and the value it restores
// to, or nullptr when the table does not hold it.
struct PseudonymMatch {
  std::size_t start = 0;
  std::size_t end = 0;
  const std::string* value = nullptr;  // owned by the Restorer
};

// The pattern and values of one table, built once.
class Restorer {
 public:
  // Fails as restore_text does on a pattern too large.
  [[nodiscard]] static std::expected<Restorer, std::string> build(std::span<const Correspondence> entries);

  // What restore_text gives for `text` with the table's entries.
  [[nodiscard]] std::expected<RestoreOutcome, std::string> restore(std::string_view text) const;

  // Every pseudonym of the text, left to right, not overlapping.
  // Requires: text is valid UTF-8.
  [[nodiscard]] std::vector<PseudonymMatch> find(std::string_view text) const;

 private:
  using Values = std::unordered_map<std::string, std::string>;
  std::shared_ptr<Values> values_;
  std::optional<text::Regex> pattern_;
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
