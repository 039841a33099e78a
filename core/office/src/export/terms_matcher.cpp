// An Aho-Corasick automaton over the folded values. A list of a few thousand
// names is too large for one regular expression, and the backtracking limit
// of the regular-expression wrapper would leave a value unreplaced silently;
// the automaton reads each character of a text once, whatever the number of
// values.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <utility>

#include "export/terms_pattern.h"
#include "vq/text/unicode.h"

namespace vq::office {

struct TermsMatcher::Automaton {
  static constexpr std::uint32_t kRoot = 0;

  // (node, folded code point) -> child node.
  std::unordered_map<std::uint64_t, std::uint32_t> edges;
  std::vector<std::uint32_t> fail;
  // Characters of the value that ends at a node; 0 where none ends.
  std::vector<std::uint32_t> value_length;
  // The nearest node down the fail chain, the node itself excluded, where a
  // value ends; the root when there is none.
  std::vector<std::uint32_t> next_output;

  static std::uint64_t key(std::uint32_t node, char32_t c) { return (std::uint64_t{node} << 21) | c; }

  std::optional<std::uint32_t> child(std::uint32_t node, char32_t c) const {
    const auto found = edges.find(key(node, c));
    if (found == edges.end()) return std::nullopt;
    return found->second;
  }

  std::uint32_t step(std::uint32_t node, char32_t c) const {
    while (true) {
      if (const auto next = child(node, c)) return *next;
      if (node == kRoot) return kRoot;
      node = fail[node];
    }
  }
};

namespace {

using Automaton = TermsMatcher::Automaton;

std::uint32_t add_node(Automaton& automaton) {
  automaton.fail.push_back(Automaton::kRoot);
  automaton.value_length.push_back(0);
  automaton.next_output.push_back(Automaton::kRoot);
  return static_cast<std::uint32_t>(automaton.fail.size() - 1);
}

}  // namespace

TermsMatcher TermsMatcher::build(std::span<const std::string> folded_values) {
  auto automaton = std::make_shared<Automaton>();
  // At most one node and one edge per character of the values: reserved
  // once, the edge table is never rehashed while the trie grows.
  std::size_t most = 1;
  for (const std::string& value : folded_values) most += value.size();
  automaton->edges.reserve(most);
  automaton->fail.reserve(most);
  automaton->value_length.reserve(most);
  automaton->next_output.reserve(most);
  add_node(*automaton);
  // Children of each node, kept only to walk the trie breadth first.
  std::vector<std::vector<std::pair<char32_t, std::uint32_t>>> children(1);
  for (const std::string& value : folded_values) {
    std::uint32_t node = Automaton::kRoot;
    std::uint32_t length = 0;
    for (std::size_t pos = 0; pos < value.size(); ++length) {
      const char32_t c = text::next_code_point(value, pos);
      if (const auto next = automaton->child(node, c)) {
        node = *next;
        continue;
      }
      const std::uint32_t created = add_node(*automaton);
      children.emplace_back();
      automaton->edges.emplace(Automaton::key(node, c), created);
      children[node].emplace_back(c, created);
      node = created;
    }
    automaton->value_length[node] = length;
  }
  std::deque<std::uint32_t> queue;
  for (const auto& [c, node] : children[Automaton::kRoot]) queue.push_back(node);
  while (!queue.empty()) {
    const std::uint32_t node = queue.front();
    queue.pop_front();
    for (const auto& [c, next] : children[node]) {
      const std::uint32_t fail =
          node == Automaton::kRoot ? Automaton::kRoot : automaton->step(automaton->fail[node], c);
      automaton->fail[next] = fail == next ? Automaton::kRoot : fail;
      const std::uint32_t f = automaton->fail[next];
      automaton->next_output[next] = automaton->value_length[f] > 0 ? f : automaton->next_output[f];
      queue.push_back(next);
    }
  }
  return TermsMatcher(std::move(automaton));
}

std::vector<TermMatch> TermsMatcher::find_words(std::string_view text) const {
  std::vector<char32_t> chars;
  std::vector<std::size_t> offsets;  // byte offset of each character, then the text's size
  for (std::size_t pos = 0; pos < text.size();) {
    offsets.push_back(pos);
    chars.push_back(text::next_code_point(text, pos));
  }
  offsets.push_back(text.size());
  const std::size_t n = chars.size();
  const auto is_word_char = [&](std::size_t i) { return text::is_alphanumeric(chars[i]); };

  // The longest value that starts at each character and stands as a whole
  // word there; 0 where none does. Values are met by where they end, so the
  // choice between starts is made once the text is read.
  std::vector<std::uint32_t> longest(n, 0);
  bool any = false;
  std::uint32_t state = Automaton::kRoot;
  for (std::size_t i = 0; i < n; ++i) {
    state = automaton_->step(state, text::fold_case(chars[i]));
    const std::size_t end = i + 1;
    if (end < n && is_word_char(end)) continue;
    std::uint32_t node = automaton_->value_length[state] > 0 ? state : automaton_->next_output[state];
    while (node != Automaton::kRoot) {
      const std::uint32_t length = automaton_->value_length[node];
      const std::size_t start = end - length;
      if (start == 0 || !is_word_char(start - 1)) {
        longest[start] = std::max(longest[start], length);
        any = true;
      }
      node = automaton_->next_output[node];
    }
  }
  std::vector<TermMatch> matches;
  if (!any) return matches;
  for (std::size_t start = 0; start < n;) {
    if (longest[start] == 0) {
      ++start;
      continue;
    }
    const std::size_t end = start + longest[start];
    matches.push_back({offsets[start], offsets[end]});
    start = end;
  }
  return matches;
}

}  // namespace vq::office
