// Finding many values as whole words in one pass over a text: an
// Aho-Corasick automaton over the values' bytes, each match then checked for
// a letter or digit on either side.
//
// An index is immutable once built; scans of one index may run on several
// threads at once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vq::pipeline {

class WholeWordIndex {
 public:
  // The largest move table an index builds, in entries (4 bytes each).
  static constexpr std::size_t kMostTableEntries = std::size_t{1} << 20;

  // Requires: the needles are non-empty, valid UTF-8. Where the needles'
  // trie times their distinct bytes stays within `most_table_entries`, every
  // move is read from a table; past it, the trie is walked.
  explicit WholeWordIndex(std::span<const std::string> needles, std::size_t most_table_entries = kMostTableEntries);

  // found[i] tells whether needle i occurs in the haystack with no letter or
  // digit (Unicode alphabetic or numeric) just before or just after it.
  // Requires: the haystack is valid UTF-8.
  [[nodiscard]] std::vector<bool> find_in(std::string_view haystack) const;

 private:
  struct Node {
    std::vector<std::pair<unsigned char, std::int32_t>> children;  // sorted by byte
    std::int32_t fail = 0;
    std::int32_t needle = -1;       // the needle ending here, if any
    std::int32_t output_link = -1;  // the nearest node on the fail chain that ends a needle
  };

  [[nodiscard]] std::int32_t child(std::int32_t node, unsigned char byte) const;
  // The node after `node` on `byte`, through the fail links where it has no child.
  [[nodiscard]] std::int32_t move(std::int32_t node, unsigned char byte) const;

  // The root's moves for every byte (0: stay), read for most bytes of a text.
  std::array<std::int32_t, 256> root_moves_{};
  std::vector<Node> nodes_;
  // Each node's first needle ending there or on its fail chain, -1 for none.
  std::vector<std::int32_t> first_hit_;
  // When built: each byte's class (0 for a byte no needle holds, which
  // always leads back to the root) and every node's move on every class.
  std::array<std::uint8_t, 256> class_of_{};
  std::size_t class_count_ = 0;
  std::vector<std::int32_t> moves_;
  std::vector<std::size_t> lengths_;  // byte length of each needle
  std::size_t needle_count_ = 0;
};

}  // namespace vq::pipeline
