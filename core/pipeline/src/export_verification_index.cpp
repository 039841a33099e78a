/*
 * Builds a trie over the needles' bytes, adds the fail links that turn it into an automaton, then
 * flattens it into a move table when that stays within the limit. The constructor's steps depend
 * on each other: the fail links need the whole trie, first_hit_ needs the output links, and the
 * table needs the breadth-first order. find_in then steps through the haystack with move, follows
 * the hits from first_hit_ along the output links, and checks the neighbours of each candidate.
 */
#include "export_verification_index.h"

#include <algorithm>
#include <deque>

#include "vq/text/unicode.h"

namespace vq::pipeline {
namespace {

bool alphanumeric_before(std::string_view text, std::size_t start) {
  if (start == 0) return false;
  std::size_t pos = start;
  return text::is_alphanumeric(text::previous_code_point(text, pos));
}

bool alphanumeric_after(std::string_view text, std::size_t end) {
  if (end >= text.size()) return false;
  std::size_t pos = end;
  return text::is_alphanumeric(text::next_code_point(text, pos));
}

}  // namespace

// Binary search, so it relies on the children staying sorted by byte. "None" is -1, because 0 is
// the root's index.
std::int32_t WholeWordIndex::child(std::int32_t node, unsigned char byte) const {
  const auto& children = nodes_[static_cast<std::size_t>(node)].children;
  auto it = std::lower_bound(children.begin(), children.end(), byte,
                             [](const auto& entry, unsigned char b) { return entry.first < b; });
  return it != children.end() && it->first == byte ? it->second : -1;
}

std::int32_t WholeWordIndex::move(std::int32_t node, unsigned char byte) const {
  // Row by node, column by byte class: with 3 classes, node 2 on class 1 reads entry 2 * 3 + 1 =
  // 7.
  if (!moves_.empty()) return moves_[static_cast<std::size_t>(node) * class_count_ + class_of_[byte]];
  // Each fail link leads to a shallower node, so this walk ends at the root at the latest.
  while (node != 0) {
    const std::int32_t next = child(node, byte);
    if (next >= 0) return next;
    node = nodes_[static_cast<std::size_t>(node)].fail;
  }
  return root_moves_[byte];
}

WholeWordIndex::WholeWordIndex(std::span<const std::string> needles, std::size_t most_table_entries)
    : needle_count_(needles.size()) {
  nodes_.emplace_back();
  lengths_.reserve(needles.size());
  for (std::size_t i = 0; i < needles.size(); ++i) {
    const std::string& needle = needles[i];
    lengths_.push_back(needle.size());
    std::int32_t node = 0;
    for (const char c : needle) {
      const auto byte = static_cast<unsigned char>(c);
      std::int32_t next = child(node, byte);
      if (next < 0) {
        next = static_cast<std::int32_t>(nodes_.size());
        // The child is inserted before emplace_back below, which may move the nodes and leave this
        // reference dangling.
        auto& children = nodes_[static_cast<std::size_t>(node)].children;
        children.insert(std::lower_bound(children.begin(), children.end(), byte,
                                         [](const auto& entry, unsigned char b) { return entry.first < b; }),
                        {byte, next});
        nodes_.emplace_back();
      }
      node = next;
    }
    // Equal needles share their node; the verification deduplicates them first.
    if (nodes_[static_cast<std::size_t>(node)].needle < 0)
      nodes_[static_cast<std::size_t>(node)].needle = static_cast<std::int32_t>(i);
  }

  for (const auto& [byte, next] : nodes_[0].children) root_moves_[byte] = next;

  // Breadth first, so that every node's fail target is finished before it.
  std::vector<std::int32_t> order{0};  // the nodes in that order
  order.reserve(nodes_.size());
  std::deque<std::int32_t> queue;
  // Depth-one nodes keep their defaults, fail 0 and no output link, since they have no shorter
  // non-empty suffix.
  for (const auto& [byte, next] : nodes_[0].children) queue.push_back(next);
  while (!queue.empty()) {
    const std::int32_t node = queue.front();
    queue.pop_front();
    order.push_back(node);
    for (const auto& [byte, next] : nodes_[static_cast<std::size_t>(node)].children) {
      // Looks for the longest proper suffix that is also in the trie. With "abcd" and "bc", node
      // "ab" fails to "b", so for "abc" the search starts at "b", finds its child on 'c' and links
      // to "bc"; "abcd" finds no 'd' there or at the root and gets 0.
      std::int32_t fallback = nodes_[static_cast<std::size_t>(node)].fail;
      std::int32_t target = -1;
      while (true) {
        target = child(fallback, byte);
        if (target >= 0 || fallback == 0) break;
        fallback = nodes_[static_cast<std::size_t>(fallback)].fail;
      }
      if (target < 0 || target == next) target = 0;
      Node& entry = nodes_[static_cast<std::size_t>(next)];
      entry.fail = target;
      const Node& fail_node = nodes_[static_cast<std::size_t>(target)];
      // Jumps over fail nodes that end no needle, so every output link lands on a node whose
      // needle is set.
      entry.output_link = fail_node.needle >= 0 ? target : fail_node.output_link;
      queue.push_back(next);
    }
  }
  first_hit_.resize(nodes_.size());
  for (std::size_t node = 0; node < nodes_.size(); ++node)
    first_hit_[node] = nodes_[node].needle >= 0 ? static_cast<std::int32_t>(node) : nodes_[node].output_link;

  // The move table: a node's row is its fail target's, but where it has a
  // child of its own. Breadth first, the fail target's row is made first.
  std::array<bool, 256> used{};
  for (const std::string& needle : needles)
    for (const char c : needle) used[static_cast<unsigned char>(c)] = true;
  // Counting starts at 1 because class 0 is kept for the bytes that no needle holds.
  class_count_ = 1;
  for (std::size_t byte = 0; byte < used.size(); ++byte)
    if (used[byte]) class_of_[byte] = static_cast<std::uint8_t>(class_count_++);
  // Dividing the limit avoids an overflowing product: 4 classes under a limit of 100 allow 25
  // nodes. Returning with moves_ empty is what makes move walk the trie.
  if (class_count_ > 255 || nodes_.size() > most_table_entries / class_count_) {
    class_count_ = 0;
    return;
  }
  // Zero is the root, so any move not set below falls back to it.
  moves_.assign(nodes_.size() * class_count_, 0);
  for (const std::int32_t node : order) {
    const auto row = static_cast<std::size_t>(node) * class_count_;
    if (node != 0) {
      const auto fail_row = static_cast<std::size_t>(nodes_[static_cast<std::size_t>(node)].fail) * class_count_;
      // "abc" first takes the moves of "bc", then its own child on 'd' replaces that one entry.
      std::copy_n(moves_.begin() + static_cast<std::ptrdiff_t>(fail_row), class_count_,
                  moves_.begin() + static_cast<std::ptrdiff_t>(row));
    }
    for (const auto& [byte, next] : nodes_[static_cast<std::size_t>(node)].children) moves_[row + class_of_[byte]] = next;
  }
}

std::vector<bool> WholeWordIndex::find_in(std::string_view haystack) const {
  std::vector<bool> found(needle_count_, false);
  if (needle_count_ == 0) return found;
  std::int32_t node = 0;
  for (std::size_t pos = 0; pos < haystack.size(); ++pos) {
    // At the root, a byte that starts no needle leaves it there and ends
    // none: most of a text is passed over here.
    if (node == 0) {
      while (pos < haystack.size() && root_moves_[static_cast<unsigned char>(haystack[pos])] == 0) ++pos;
      // The skip may have run off the end, where there is no byte left to read.
      if (pos == haystack.size()) break;
    }
    node = move(node, static_cast<unsigned char>(haystack[pos]));
    const std::size_t end = pos + 1;
    // Goes from the longest needle ending here to the shortest, so overlapping needles are each
    // tested.
    for (std::int32_t hit = first_hit_[static_cast<std::size_t>(node)]; hit >= 0;
         hit = nodes_[static_cast<std::size_t>(hit)].output_link) {
      const auto needle = static_cast<std::size_t>(nodes_[static_cast<std::size_t>(hit)].needle);
      // Only the neighbour check is skipped; shorter needles further along the chain may still be
      // unfound.
      if (found[needle]) continue;
      // Valid UTF-8 needles only match at character boundaries of a valid
      // UTF-8 haystack, so the neighbours decode cleanly.
      const std::size_t start = end - lengths_[needle];
      if (!alphanumeric_before(haystack, start) && !alphanumeric_after(haystack, end)) found[needle] = true;
    }
  }
  return found;
}

}  // namespace vq::pipeline
