// The name sets over the generated lists, and the shapes of written names.
#include "name_lists.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "letters.h"
#include "vq/detect/patterns.h"
#include "vq/text/unicode.h"

namespace vq::detect::detail {

// Generated from the national lists (name_lists_data.cpp): folded names, one
// per line, sorted.
extern const std::string_view kFoldedFirstNameList;
extern const std::string_view kFoldedSurnameList;

namespace {

using NameSet = std::unordered_set<std::string_view>;

// The entries are views into the generated constants: no copy of the lists.
void add_lines(NameSet& set, std::string_view list) {
  std::size_t pos = 0;
  while (pos < list.size()) {
    std::size_t end = list.find('\n', pos);
    if (end == std::string_view::npos) end = list.size();
    if (end > pos) set.insert(list.substr(pos, end - pos));
    pos = end + 1;
  }
}

const NameSet& first_names() {
  static const NameSet set = [] {
    NameSet out;
    out.reserve(32768);
    add_lines(out, kFoldedFirstNameList);
    // The sample list is kept whole: a name of it that the national file
    // spells otherwise is still read.
    static const std::vector<std::string> sample = [] {
      std::vector<std::string> folded;
      for (const std::string_view name : FIRST_NAMES) folded.push_back(text::fold_text(name));
      return folded;
    }();
    for (const std::string& name : sample) out.insert(name);
    return out;
  }();
  return set;
}

// The surnames are many and asked about seldom (a guessed name's last word):
// a binary search over the sorted list, whose line starts are found once,
// costs far less to set up than a hash set of them.
class SortedLines {
 public:
  explicit SortedLines(std::string_view list) : list_(list) {
    std::size_t pos = 0;
    while (pos < list.size()) {
      const std::size_t end = list.find('\n', pos);
      starts_.push_back(static_cast<std::uint32_t>(pos));
      if (end == std::string_view::npos) break;
      pos = end + 1;
    }
  }

  [[nodiscard]] bool contains(std::string_view word) const {
    const auto it = std::lower_bound(starts_.begin(), starts_.end(), word,
                                     [&](std::uint32_t start, std::string_view w) { return line(start) < w; });
    return it != starts_.end() && line(*it) == word;
  }

 private:
  [[nodiscard]] std::string_view line(std::uint32_t start) const {
    const std::size_t end = list_.find('\n', start);
    return list_.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
  }

  std::string_view list_;
  std::vector<std::uint32_t> starts_;
};

const SortedLines& surnames() {
  static const SortedLines lines(kFoldedSurnameList);
  return lines;
}

bool is_apostrophe_at(std::string_view word, std::size_t pos, std::size_t& after) {
  if (word.substr(pos, 1) == "'") {
    after = pos + 1;
    return true;
  }
  if (word.substr(pos, 3) == "\u2019") {
    after = pos + 3;
    return true;
  }
  return false;
}

// One part of a compound, between hyphens: its letters, all of `rest_upper`
// case after the first, which is upper case; an opening letter and an
// apostrophe may come first.
bool part_has_shape(std::string_view part, bool rest_upper, std::size_t min_letters) {
  std::size_t pos = 0;
  if (part.empty() || !is_upper_case_letter(text::next_code_point(part, pos))) return false;
  std::size_t after = 0;
  if (is_apostrophe_at(part, pos, after)) {
    pos = after;
    if (pos >= part.size() || !is_upper_case_letter(text::next_code_point(part, pos))) return false;
  }
  std::size_t letters = 1;
  while (pos < part.size()) {
    const char32_t c = text::next_code_point(part, pos);
    if (rest_upper ? !is_upper_case_letter(c) : !is_lower_case_letter(c)) return false;
    ++letters;
  }
  return letters >= min_letters;
}

bool word_has_shape(std::string_view word, bool upper) {
  if (word.empty()) return false;
  std::size_t start = 0;
  while (true) {
    const std::size_t hyphen = word.find('-', start);
    const std::string_view part = word.substr(start, hyphen == std::string_view::npos ? std::string_view::npos
                                                                                      : hyphen - start);
    if (!part_has_shape(part, upper, 2)) return false;
    if (hyphen == std::string_view::npos) return true;
    start = hyphen + 1;
  }
}

}  // namespace

std::string fold_word(std::string_view word) {
  bool ascii = true;
  for (const char c : word) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  }
  if (!ascii) return text::fold_text(word);
  std::string out(word);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool is_folded_first_name(std::string_view folded) { return first_names().contains(folded); }

bool is_folded_surname(std::string_view folded) { return surnames().contains(folded); }

bool is_capitalised_word(std::string_view word) { return word_has_shape(word, false); }

bool is_capitals_word(std::string_view word) { return word_has_shape(word, true); }

bool is_sample_first_name(std::string_view word) {
  static const std::unordered_set<std::string_view> sample(FIRST_NAMES.begin(), FIRST_NAMES.end());
  if (sample.contains(word)) return true;
  const std::size_t hyphen = word.find('-');
  if (hyphen == std::string_view::npos || word.find('-', hyphen + 1) != std::string_view::npos) return false;
  return sample.contains(word.substr(0, hyphen)) && sample.contains(word.substr(hyphen + 1));
}

bool is_written_first_name(std::string_view word) {
  if (!is_capitalised_word(word)) return false;
  // A short ASCII word, most of them, is folded on the stack as fold_word
  // would: its capitals lowered.
  constexpr std::size_t kShortWord = 48;
  char lowered[kShortWord];
  std::string folded;
  std::string_view folded_view;
  if (word.size() <= kShortWord &&
      std::ranges::none_of(word, [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
    for (std::size_t i = 0; i < word.size(); ++i) {
      const char c = word[i];
      lowered[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    folded_view = std::string_view(lowered, word.size());
  } else {
    folded = fold_word(word);
    folded_view = folded;
  }
  if (is_folded_first_name(folded_view)) return true;
  const std::size_t hyphen = folded_view.find('-');
  if (hyphen == std::string_view::npos || folded_view.find('-', hyphen + 1) != std::string_view::npos) return false;
  return is_folded_first_name(folded_view.substr(0, hyphen)) && is_folded_first_name(folded_view.substr(hyphen + 1));
}

}  // namespace vq::detect::detail
