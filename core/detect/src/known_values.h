// The known values of a document (the names, places, companies and
// identifiers found in any of its blocks) by the words their forms hold, so
// that each block is handed only the values that can occur in it rather than
// every value of the document.
//
// Built once per document and then only read: a const KnownValues may serve
// several threads; the WordSearch each lookup takes is the caller's own.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "shared_search.h"
#include "vq/detect/finding.h"
#include "word_search.h"

namespace vq::detect::detail {

class KnownValues {
 public:
  // Requires: `known` outlives this object and is not changed.
  explicit KnownValues(std::span<const Finding> known);

  // The known values, in their order, of which the text of `search` holds a
  // word that every occurrence of one of their forms would hold. Spread with
  // first_name_keys(), these alone add what the whole list adds: a value
  // left out has no form in the text.
  // Requires: `search` was built for `text`.
  [[nodiscard]] std::vector<const Finding*> values_in(std::string_view text, WordSearch& search) const;

  // The first names of the whole list, which decide whether a first name is
  // spread alone wherever it is.
  [[nodiscard]] const FirstNameKeys& first_name_keys() const { return first_name_keys_; }

 private:
  std::span<const Finding> known_;
  FirstNameKeys first_name_keys_;
  // A form's last word -> the values, ascending, with a form holding it.
  struct WordHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view word) const { return std::hash<std::string_view>{}(word); }
  };
  std::unordered_map<std::string, std::vector<std::size_t>, WordHash, std::equal_to<>> by_word_;
  // Values with a form that holds no word at all: looked for everywhere.
  std::vector<std::size_t> everywhere_;
};

}  // namespace vq::detect::detail
