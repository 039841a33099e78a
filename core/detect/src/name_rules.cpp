// The cutting of a run of capitalised words, taken after a civility, a legal
// form or the word société, to the name itself: the patterns take up to four
// or five words and often run on into a function, a particle, a connector or
// the next line.
#include <algorithm>
#include <array>

#include "letters.h"
#include "rules.h"
#include "vq/detect/patterns.h"
#include "vq/detect/propagation.h"
#include "vq/text/unicode.h"

namespace vq::detect {
namespace {

using detail::has_lower_case_letter;
using detail::is_letter;

// Folded words that cannot end a person's name.
constexpr std::array<std::string_view, 13> kNameParticles = {
    "votre", "notre", "les", "des", "une", "son", "le", "la", "de", "du", "et", "un", "sa",
};

// Folded words that end a company name once a name word has been seen.
constexpr std::array<std::string_view, 29> kCompanyStopWords = {
    "sas",   "sasu",    "sarl", "eurl", "sa", "sci",          "snc",         "sca",   "scop",        "sem",
    "gie",   "se",      "au",   "capital", "de", "du",        "des",         "la",    "le",          "les",
    "et",    "&",       "immatriculee", "immatricule", "siege", "representee", "represente", "dont", "c/",
};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& list, std::string_view word) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

bool is_name_particle(std::string_view word) { return contains(kNameParticles, text::fold_text(word)); }

bool is_folded_non_name(std::string_view word) { return contains(FOLDED_NON_NAMES, text::fold_text(word)); }

}  // namespace

void detect_person_names(std::vector<Finding>& findings, std::string_view text, std::size_t start,
                         std::string_view candidate, std::string_view reason) {
  const std::vector<text::ByteSpan> words = detail::runs_between(candidate, text::is_white_space);
  if (words.empty()) return;
  const auto word = [&](std::size_t i) { return words[i].in(candidate); };

  // A word in lower case on the next line is the sentence going on.
  std::size_t n = 1;
  while (n < words.size()) {
    const std::string_view gap = candidate.substr(words[n - 1].end, words[n].start - words[n - 1].end);
    if (gap.find('\n') != std::string_view::npos && has_lower_case_letter(word(n))) break;
    ++n;
  }
  if (n >= 2) {
    for (std::size_t i = 1; i < n; ++i) {
      if (is_folded_non_name(word(i))) {
        n = i;
        break;
      }
    }
    while (n >= 2 && is_name_particle(word(n - 1))) --n;
  }

  const std::string_view name = candidate.substr(0, words[n - 1].end);
  if (name.empty() || is_name_particle(name) || is_uppercase_non_name(name)) return;
  add_finding(findings, text, start, start + name.size(), Category::personne, reason);
}

void detect_company_name(std::vector<Finding>& findings, std::string_view text, std::size_t start,
                         std::string_view candidate, std::string_view reason) {
  // Stop words at the head stay in the name when a name word follows them
  // ('LA ROCHE'); the first one after a name word ends it.
  std::size_t end = 0;
  std::size_t pos = 0;
  while (pos < candidate.size()) {
    const std::size_t blank = candidate.find(' ', pos);
    const std::size_t word_end = blank == std::string_view::npos ? candidate.size() : blank;
    const std::string_view w = candidate.substr(pos, word_end - pos);
    pos = word_end + 1;
    if (w.empty()) continue;
    if (contains(kCompanyStopWords, text::fold_text(w))) {
      if (end > 0) break;
      continue;
    }
    end = word_end;
  }
  if (end == 0) return;

  std::size_t name_start = 0;
  while (name_start < end) {
    std::size_t next = name_start;
    if (text::is_alphanumeric(text::next_code_point(candidate, next))) break;
    name_start = next;
  }
  if (name_start >= end) return;

  const std::string_view name = candidate.substr(name_start, end - name_start);
  if (!detail::has_at_least(name, 3, is_letter) || is_uppercase_non_name(name)) return;
  add_finding(findings, text, start + name_start, start + end, Category::societe, reason);
}

}  // namespace vq::detect
