/*
 * Turns the keywords into a state table, then runs a text through it with one lookup per byte to
 * note where each keyword first ends. The constructor numbers the bytes, builds a trie, fills its
 * missing edges and flattens the keyword lists, in that order, as each step reads the finished
 * result of the one before.
 */
#include "keyword_search.h"

#include <deque>

namespace vq::detect::detail {

KeywordSearch::KeywordSearch(std::span<const std::string_view> keywords) {
  for (const std::string_view k : keywords) {
    for (const char c : k) {
      std::uint8_t& cls = class_of_[static_cast<unsigned char>(c)];
      if (cls == 0) cls = static_cast<std::uint8_t>(classes_++);
    }
  }
  // The trie, with 0 as "no edge" (the root is never a target).
  std::vector<std::vector<std::uint32_t>> own_ends(1);
  // The row width must be final here: each state owns classes_ entries, and a new state's number
  // is the count of states before it.
  next_.assign(classes_, 0);
  for (std::uint32_t id = 0; id < keywords.size(); ++id) {
    std::uint32_t state = 0;
    for (const char c : keywords[id]) {
      const std::size_t edge = state * classes_ + class_of_[static_cast<unsigned char>(c)];
      if (next_[edge] == 0) {
        next_[edge] = static_cast<std::uint32_t>(own_ends.size());
        own_ends.emplace_back();
        next_.resize(next_.size() + classes_, 0);
      }
      state = next_[edge];
    }
    own_ends[state].push_back(id);
    lengths_.push_back(keywords[id].size());
  }
  // Breadth first, each state's missing edges take those of its failure
  // state, and its keywords grow by those of the failure state.
  const std::size_t states = own_ends.size();
  std::vector<std::uint32_t> fail(states, 0);
  std::vector<std::vector<std::uint32_t>> all_ends = own_ends;
  std::deque<std::uint32_t> queue;
  // The root's children keep failure state 0; handled by the loop below, each would become its own
  // failure state.
  for (std::size_t cls = 1; cls < classes_; ++cls) {
    if (const std::uint32_t child = next_[cls]; child != 0) queue.push_back(child);
  }
  while (!queue.empty()) {
    const std::uint32_t state = queue.front();
    queue.pop_front();
    // A failure state is shorter, so its list is already complete: with "he" and "she", the state
    // for "she" also takes "he".
    const std::vector<std::uint32_t>& inherited = all_ends[fail[state]];
    all_ends[state].insert(all_ends[state].end(), inherited.begin(), inherited.end());
    for (std::size_t cls = 1; cls < classes_; ++cls) {
      std::uint32_t& edge = next_[state * classes_ + cls];
      const std::uint32_t via_fail = next_[fail[state] * classes_ + cls];
      if (edge == 0) {
        edge = via_fail;
      } else {
        fail[edge] = via_fail;
        queue.push_back(edge);
      }
    }
  }
  ends_begin_.reserve(states + 1);
  for (const std::vector<std::uint32_t>& e : all_ends) {
    ends_begin_.push_back(static_cast<std::uint32_t>(ends_.size()));
    ends_.insert(ends_.end(), e.begin(), e.end());
  }
  // Closing bound, so that ends_begin_[state + 1] exists for the last state too.
  ends_begin_.push_back(static_cast<std::uint32_t>(ends_.size()));
}

std::vector<std::size_t> KeywordSearch::first_occurrences(std::string_view text) const {
  std::vector<std::size_t> first(lengths_.size(), npos);
  std::size_t missing = lengths_.size();
  // An empty keyword occurs at the start of any text.
  for (std::size_t id = 0; id < lengths_.size(); ++id) {
    if (lengths_[id] == 0) {
      first[id] = 0;
      --missing;
    }
  }
  std::uint32_t state = 0;
  for (std::size_t i = 0; i < text.size() && missing > 0; ++i) {
    state = next_[state * classes_ + class_of_[static_cast<unsigned char>(text[i])]];
    for (std::uint32_t e = ends_begin_[state]; e < ends_begin_[state + 1]; ++e) {
      std::size_t& at = first[ends_[e]];
      if (at == npos) {
        // In "ushers", "she" and "he" both end at i = 3, giving 3 + 1 - 3 = 1 and 3 + 1 - 2 = 2.
        at = i + 1 - lengths_[ends_[e]];
        --missing;
      }
    }
  }
  return first;
}

}  // namespace vq::detect::detail
