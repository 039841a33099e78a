// The cutting of a run of capitalised words, taken after a civility, a legal
// form or the word société, to the name itself: the patterns take up to four
// or five words and often run on into a function, a particle, a connector or
// the next line.
#include <algorithm>
#include <array>

#include "vq/detect/patterns.h"
#include "vq/detect/propagation.h"
#include "vq/detect/rules.h"
#include "vq/text/unicode.h"

namespace vq::detect {
namespace {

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

bool has_lower_case_letter(std::string_view word) {
  for (std::size_t pos = 0; pos < word.size();) {
    const char32_t c = text::next_code_point(word, pos);
    if ((c >= U'a' && c <= U'z') || (c >= 0x80 && text::is_lowercase(c))) return true;
  }
  return false;
}

bool is_letter(char32_t c) { return c < 0x80 ? ((c | 0x20) >= U'a' && (c | 0x20) <= U'z') : text::is_alphabetic(c); }

struct Word {
  std::size_t start;  // byte offsets in the candidate
  std::size_t end;
};

// The runs of the candidate between white-space characters.
std::vector<Word> words_between_white_space(std::string_view candidate) {
  std::vector<Word> words;
  std::size_t pos = 0;
  std::size_t word_start = std::string_view::npos;
  while (pos < candidate.size()) {
    const std::size_t at = pos;
    const bool blank = text::is_white_space(text::next_code_point(candidate, pos));
    if (blank && word_start != std::string_view::npos) {
      words.push_back({word_start, at});
      word_start = std::string_view::npos;
    } else if (!blank && word_start == std::string_view::npos) {
      word_start = at;
    }
  }
  if (word_start != std::string_view::npos) words.push_back({word_start, candidate.size()});
  return words;
}

}  // namespace

void detect_person_names(std::vector<Finding>& findings, std::string_view text, std::size_t start,
                         std::string_view candidate) {
  const std::vector<Word> words = words_between_white_space(candidate);
  if (words.empty()) return;
  const auto word = [&](std::size_t i) { return candidate.substr(words[i].start, words[i].end - words[i].start); };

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
  add_finding(findings, text, start, start + name.size(), Category::personne, "Nom précédé d'une civilité");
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
  std::size_t letters = 0;
  for (std::size_t at = 0; at < name.size() && letters < 3;) {
    if (is_letter(text::next_code_point(name, at))) ++letters;
  }
  if (letters < 3 || is_uppercase_non_name(name)) return;
  add_finding(findings, text, start + name_start, start + end, Category::societe, reason);
}

}  // namespace vq::detect
