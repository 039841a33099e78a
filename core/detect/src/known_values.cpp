// Known values by the words of their forms.
#include "known_values.h"

#include <algorithm>

namespace vq::detect::detail {

KnownValues::KnownValues(std::span<const Finding> known) : known_(known) {
  std::vector<const Finding*> all;
  all.reserve(known.size());
  for (const Finding& f : known) all.push_back(&f);
  first_name_keys_ = detail::first_name_keys(all);
  for (std::size_t i = 0; i < known.size(); ++i) {
    bool anywhere = false;
    for (const std::string& form : spread_forms(known[i], first_name_keys_)) {
      const std::string needle = normalised_needle(form);
      if (needle.empty()) continue;
      // The last word: a surname rather than a first name that many
      // persons share.
      const std::string_view word = last_needle_word(needle);
      if (word.empty()) {
        anywhere = true;
        continue;
      }
      std::vector<std::size_t>& values = by_word_[std::string(word)];
      if (values.empty() || values.back() != i) values.push_back(i);
    }
    if (anywhere) everywhere_.push_back(i);
  }
}

std::vector<const Finding*> KnownValues::values_in(std::string_view text, WordSearch& search) const {
  std::vector<std::size_t> found = everywhere_;
  if (!by_word_.empty()) {
    const auto look_up = [&](std::string_view word) {
      const auto it = by_word_.find(word);
      if (it != by_word_.end()) found.insert(found.end(), it->second.begin(), it->second.end());
    };
    search.each_word(false, look_up);
    // A word cut by a line break is whole again in the reading that mends
    // such cuts; without a line feed both readings are the same.
    if (text.find('\n') != std::string_view::npos) search.each_word(true, look_up);
  }
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  std::vector<const Finding*> out;
  out.reserve(found.size());
  for (const std::size_t i : found) out.push_back(&known_[i]);
  return out;
}

}  // namespace vq::detect::detail
