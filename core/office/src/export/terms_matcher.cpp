// An Aho-Corasick automaton over the folded values. A list of a few thousand
// names is too large for one regular expression, and the backtracking limit
// of the regular-expression wrapper would leave a value unreplaced silently;
// the automaton reads each character of a text once, whatever the number of
// values.
#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <optional>
#include <string_view>
#include <utility>

#include "export/terms_pattern.h"
#include "vq/text/unicode.h"

namespace vq::office {

struct TermsMatcher::Automaton {
  static constexpr std::uint32_t kRoot = 0;

  struct Edge {
    char32_t c;
    std::uint32_t node;
  };
  // The children of node n are edges[first_edge[n]] up to
  // edges[first_edge[n + 1]], by code point.
  std::vector<std::uint32_t> first_edge;
  std::vector<Edge> edges;
  // The root's child for each ASCII character, 0 where it has none (the
  // root is no one's child): most characters of a text lead back there.
  std::array<std::uint32_t, 128> root_ascii{};
  std::vector<std::uint32_t> fail;
  // Characters of the value that ends at a node; 0 where none ends.
  std::vector<std::uint32_t> value_length;
  // The nearest node down the fail chain, the node itself excluded, where a
  // value ends; the root when there is none.
  std::vector<std::uint32_t> next_output;

  std::optional<std::uint32_t> child(std::uint32_t node, char32_t c) const {
    if (node == kRoot && c < root_ascii.size()) {
      if (const std::uint32_t next = root_ascii[c]) return next;
      return std::nullopt;
    }
    const auto first = edges.begin() + first_edge[node];
    const auto last = edges.begin() + first_edge[node + 1];
    const auto found = std::lower_bound(first, last, c, [](const Edge& edge, char32_t wanted) { return edge.c < wanted; });
    if (found == last || found->c != c) return std::nullopt;
    return found->node;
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

struct CreatedEdge {
  std::uint32_t parent;
  char32_t c;
};

// The bytes `a` and `b` share from their start.
std::size_t common_prefix(std::string_view a, std::string_view b) {
  const std::size_t most = std::min(a.size(), b.size());
  std::size_t i = 0;
  while (i < most && a[i] == b[i]) ++i;
  return i;
}

}  // namespace

TermsMatcher TermsMatcher::build(std::span<const std::string_view> folded_values) {
  auto automaton = std::make_shared<Automaton>();
  // The values in byte order, which is the order of their code points: a
  // value shares with the one before it all the nodes it shares with any
  // earlier one, and each character past that shared start is a new node,
  // so the trie is built without a single lookup.
  std::vector<std::uint32_t> order(folded_values.size());
  std::iota(order.begin(), order.end(), 0u);
  std::ranges::sort(order, [&](std::uint32_t a, std::uint32_t b) { return folded_values[a] < folded_values[b]; });
  // At most one node per character of the values.
  std::size_t most = 1;
  for (const std::string_view value : folded_values) most += value.size();
  std::vector<CreatedEdge> created;  // the edge into node n + 1
  created.reserve(most - 1);
  automaton->value_length.reserve(most);
  automaton->value_length.push_back(0);
  std::vector<std::uint32_t> path{Automaton::kRoot};  // the previous value's nodes, character by character
  std::string_view previous;
  for (const std::uint32_t index : order) {
    const std::string_view value = folded_values[index];
    // Whole characters within the shared bytes are the same in both values.
    const std::size_t shared = common_prefix(previous, value);
    std::size_t pos = 0;
    std::size_t kept = 0;
    while (pos < value.size()) {
      std::size_t next = pos;
      (void)text::next_code_point(value, next);
      if (next > shared) break;
      pos = next;
      ++kept;
    }
    path.resize(kept + 1);
    while (pos < value.size()) {
      const char32_t c = text::next_code_point(value, pos);
      created.push_back({path.back(), c});
      automaton->value_length.push_back(0);
      path.push_back(static_cast<std::uint32_t>(created.size()));
    }
    automaton->value_length[path.back()] = static_cast<std::uint32_t>(path.size() - 1);
    previous = value;
  }
  const std::size_t nodes = created.size() + 1;

  // Edges grouped by parent, in the order they were made: a parent's
  // children were made in the order of their code points.
  automaton->first_edge.assign(nodes + 1, 0);
  for (const CreatedEdge& edge : created) ++automaton->first_edge[edge.parent + 1];
  std::partial_sum(automaton->first_edge.begin(), automaton->first_edge.end(), automaton->first_edge.begin());
  automaton->edges.resize(created.size());
  {
    std::vector<std::uint32_t> filled(automaton->first_edge.begin(), automaton->first_edge.end() - 1);
    for (std::size_t i = 0; i < created.size(); ++i) {
      const CreatedEdge& edge = created[i];
      automaton->edges[filled[edge.parent]++] = {edge.c, static_cast<std::uint32_t>(i + 1)};
    }
  }
  created = std::vector<CreatedEdge>();
  for (std::uint32_t e = automaton->first_edge[Automaton::kRoot]; e < automaton->first_edge[Automaton::kRoot + 1];
       ++e) {
    const Automaton::Edge& edge = automaton->edges[e];
    if (edge.c < automaton->root_ascii.size()) automaton->root_ascii[edge.c] = edge.node;
  }

  automaton->fail.assign(nodes, Automaton::kRoot);
  automaton->next_output.assign(nodes, Automaton::kRoot);
  // Breadth first, so that a node's fail link is known before its children's.
  std::vector<std::uint32_t> queue;
  queue.reserve(nodes);
  queue.push_back(Automaton::kRoot);
  for (std::size_t head = 0; head < queue.size(); ++head) {
    const std::uint32_t node = queue[head];
    for (std::uint32_t e = automaton->first_edge[node]; e < automaton->first_edge[node + 1]; ++e) {
      const auto [c, next] = automaton->edges[e];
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

std::vector<TermMatch> TermsMatcher::find_words(std::string_view text, std::size_t least_chars) const {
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
      if (length >= least_chars && (start == 0 || !is_word_char(start - 1))) {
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
