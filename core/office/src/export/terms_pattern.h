// The values an export replaced, found again wherever a package repeats them
// outside the blocks (formula literals, pivot and chart caches, filters,
// texts shown in attributes), and the XML form of a text.
//
// A TermsPattern is built once per export and then only read: its const
// functions may be called from any number of threads at once. Copies share
// the matcher. Texts are UTF-8.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vq/office/cell_values.h"

namespace vq::office {

// A replaced value as recorded (the characters of a block range, or the
// trimmed text of a cell replaced whole) and the text that replaced it.
struct ReplacementPair {
  std::string value;
  std::string replacement;

  bool operator==(const ReplacementPair&) const = default;
};

// Bytes [start, end) of a searched text.
struct TermMatch {
  std::size_t start = 0;
  std::size_t end = 0;

  bool operator==(const TermMatch&) const = default;
};

// Finds any of a set of literal values in a text, case ignored by simple
// case folding, in time linear in the text whatever the number of values
// (an automaton over the folded values).
class TermsMatcher {
 public:
  // Requires: every value is folded (fold_case), not empty, valid UTF-8.
  // The values are read during the call only.
  [[nodiscard]] static TermsMatcher build(std::span<const std::string_view> folded_values);

  // The whole-word occurrences, left to right, not overlapping: at each
  // position the longest value whose neighbours (the characters just before
  // and just after it, where there are any) are neither letters nor digits;
  // the search goes on after a match taken, else from the next character.
  // Values of fewer than `least_chars` characters are left out, as if the
  // automaton had been built without them.
  // Requires: text is valid UTF-8.
  [[nodiscard]] std::vector<TermMatch> find_words(std::string_view text, std::size_t least_chars = 0) const;

  struct Automaton;

 private:
  explicit TermsMatcher(std::shared_ptr<const Automaton> automaton) : automaton_(std::move(automaton)) {}
  std::shared_ptr<const Automaton> automaton_;
};

struct TermsPattern {
  using Replacements = std::unordered_map<std::string, std::string, TextHash, std::equal_to<>>;
  // Folded, trimmed value -> its replacement; shared by the copies.
  std::shared_ptr<const Replacements> replacements = std::make_shared<const Replacements>();
  // Absent when no value qualifies; then nothing is replaced.
  std::optional<TermsMatcher> pattern;
  // Values of fewer characters are not searched for.
  std::size_t least_chars = 2;
};

// The pattern of the pairs whose value, trimmed of white space, has at least
// `least_chars` characters, and never fewer than two. Of pairs whose trimmed
// values fold alike, the one with the longest value as recorded comes first
// (equal lengths: list order) and gives the replacement. An empty list gives
// no pattern.
// Requires: values are valid UTF-8.
[[nodiscard]] TermsPattern build_terms_regex(std::span<const ReplacementPair> pairs, std::size_t least_chars = 2);

// The pattern's values of at least `least_chars` characters, searched for
// with its own automaton and replacements: what build_terms_regex gives for
// the same pairs and that count, built at no cost.
[[nodiscard]] TermsPattern longer_values(const TermsPattern& terms, std::size_t least_chars);

// The text with every whole-word occurrence of a replaced value replaced;
// nothing when there is no pattern or nothing was replaced.
// Requires: text is valid UTF-8.
[[nodiscard]] std::optional<std::string> substitute_terms(const TermsPattern& terms, std::string_view text);

// The text as XML character data or attribute value: '&', '<', '>', '"' and
// '\'' written as the five predefined entities. An entity already present
// is escaped like any other text.
[[nodiscard]] std::string xml_escape(std::string_view text);

}  // namespace vq::office
