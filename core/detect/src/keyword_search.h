// Where each of a fixed set of byte strings first occurs in a text, found in
// one reading of the text whatever the number of strings (Aho-Corasick), as
// the choice of a document type asks of its keywords.
//
// A KeywordSearch is immutable once built: its const methods may be called
// from any number of threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace vq::detect::detail {

class KeywordSearch {
 public:
  explicit KeywordSearch(std::span<const std::string_view> keywords);

  // For keyword i, the byte offset in `text` of its first occurrence (0 for
  // an empty keyword), or npos when it does not occur.
  [[nodiscard]] std::vector<std::size_t> first_occurrences(std::string_view text) const;

  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

 private:
  // Bytes that no keyword holds all map to class 0.
  std::uint8_t class_of_[256] = {};
  std::size_t classes_ = 1;
  // Full transition table: state * classes_ + class -> next state.
  std::vector<std::uint32_t> next_;
  // For each state, the keywords that end there (its own and those of its
  // suffix states), as a range in ends_.
  std::vector<std::uint32_t> ends_begin_;
  std::vector<std::uint32_t> ends_;
  std::vector<std::size_t> lengths_;
};

}  // namespace vq::detect::detail
