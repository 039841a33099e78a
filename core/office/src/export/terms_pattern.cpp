#include "export/terms_pattern.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "vq/text/unicode.h"

namespace vq::office {

TermsPattern build_terms_regex(std::span<const ReplacementPair> pairs, std::size_t least_chars) {
  least_chars = std::max<std::size_t>(least_chars, 2);
  // Each kept pair beside the characters of its value as recorded, counted
  // once rather than at every comparison of the sort.
  std::vector<std::pair<std::size_t, const ReplacementPair*>> kept;
  for (const ReplacementPair& pair : pairs) {
    if (text::char_count(text::trim(pair.value)) >= least_chars) kept.emplace_back(text::char_count(pair.value), &pair);
  }
  // The longer value as recorded decides the replacement of values that
  // fold alike.
  std::ranges::stable_sort(kept, std::greater{}, [](const auto& entry) { return entry.first; });
  TermsPattern terms;
  terms.least_chars = least_chars;
  auto replacements = std::make_shared<TermsPattern::Replacements>();
  // The automaton reads the keys where the map keeps them: its nodes stay
  // where they are as it grows.
  std::vector<std::string_view> values;
  values.reserve(kept.size());
  for (const auto& [length, pair] : kept) {
    const auto [entry, added] =
        replacements->try_emplace(text::fold_case(text::trim(pair->value)), pair->replacement);
    if (added) values.push_back(entry->first);
  }
  if (!values.empty()) terms.pattern = TermsMatcher::build(values);
  terms.replacements = std::move(replacements);
  return terms;
}

TermsPattern longer_values(const TermsPattern& terms, std::size_t least_chars) {
  // Simple case folding keeps the number of characters, so values that fold
  // alike are all kept or all left out, and each kept one keeps the
  // replacement it had.
  TermsPattern longer = terms;
  longer.least_chars = std::max(terms.least_chars, least_chars);
  return longer;
}

std::optional<std::string> substitute_terms(const TermsPattern& terms, std::string_view text) {
  if (!terms.pattern) return std::nullopt;
  std::string out;
  std::size_t copied = 0;
  bool replaced = false;
  for (const TermMatch& match : terms.pattern->find_words(text, terms.least_chars)) {
    // The matcher compares folded texts, so the match folds to its key.
    const auto found = terms.replacements->find(text::fold_case(text.substr(match.start, match.end - match.start)));
    if (found == terms.replacements->end()) continue;
    out.append(text.substr(copied, match.start - copied));
    out += found->second;
    copied = match.end;
    replaced = true;
  }
  if (!replaced) return std::nullopt;
  out.append(text.substr(copied));
  return out;
}

std::string xml_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace vq::office
