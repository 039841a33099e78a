#include "treated_terms.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <utility>

#include "export_verification.h"
#include "vq/text/unicode.h"

namespace vq::pipeline {
namespace {

struct WordSpan {
  std::size_t start = 0;  // bytes
  std::size_t end = 0;
};

// The runs of letters and digits of a normalised text.
std::vector<WordSpan> word_spans(std::string_view text) {
  std::vector<WordSpan> words;
  bool inside = false;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t at = pos;
    const bool word = text::is_alphanumeric(text::next_code_point(text, pos));
    if (word && !inside) words.push_back({at, pos});
    if (word) words.back().end = pos;
    inside = word;
  }
  return words;
}

}  // namespace

std::vector<std::string> treated_terms(const detect::TermList& terms, const TreatedFindings& findings,
                                       const std::unordered_set<std::string>& selected) {
  std::vector<std::pair<std::string, std::string>> candidates;  // comparison form, value
  std::unordered_set<std::string> forms;
  std::size_t most_words = 0;
  for (const std::string& term : terms) {
    if (detect::is_setting_term(term)) continue;
    std::string value = detect::parse_term(term).second;
    std::string form = normalize_for_match(value);
    const std::size_t words = word_spans(form).size();
    if (words == 0 || !forms.insert(form).second) continue;
    most_words = std::max(most_words, words);
    candidates.emplace_back(std::move(form), std::move(value));
  }
  if (candidates.empty()) return {};

  // Every run of whole words of a finding that keeps its text is looked up,
  // never longer than the longest term: findings are short, so this stays
  // linear in the findings' texts.
  std::unordered_set<std::string> kept;
  findings.for_each([&](const records::Detection& detection) {
    if (selected.contains(detection.id) && !detection.general) return;
    const std::string text = normalize_for_match(detection.text);
    const std::vector<WordSpan> words = word_spans(text);
    for (std::size_t first = 0; first < words.size(); ++first) {
      const std::size_t last = std::min(words.size(), first + most_words);
      for (std::size_t end = first; end < last; ++end) {
        const std::string_view run = std::string_view(text).substr(words[first].start, words[end].end - words[first].start);
        if (forms.contains(std::string(run))) kept.emplace(run);
      }
    }
  });
  std::vector<std::string> treated;
  for (auto& [form, value] : candidates) {
    if (!kept.contains(form)) treated.push_back(std::move(value));
  }
  return treated;
}

}  // namespace vq::pipeline
