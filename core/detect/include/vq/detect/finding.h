// One detection in a text, and the single door through which the rules turn
// a regular-expression match into one.
//
// Pure functions: safe to call from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "vq/detect/category.h"

namespace vq::detect {

struct Finding {
  std::string value;   // the matched text after trimming and cutting
  std::string reason;  // French label of the rule that found it
  std::string key;     // prefix ":" normalised value; equal keys share a pseudonym
  std::size_t start = 0;  // byte offsets into the analysed text, end excluded
  std::size_t end = 0;
  bool checked = true;  // starts ticked in the interface
  Category category = Category::terme;

  bool operator==(const Finding&) const = default;
};

// Appends at most one finding for the match text[start, end): trailing blanks
// and ",-.:;" trimmed, person names cut before a line made only of stop words,
// keyed by category. Date findings start unticked.
// Requires: start <= end <= text.size(), both on character boundaries.
void add_finding(std::vector<Finding>& findings, std::string_view text, std::size_t start,
                 std::size_t end, Category category, std::string_view reason);

// The normalised value that follows the prefix in a finding's key.
[[nodiscard]] std::string normalised_value(std::string_view value, Category category);

}  // namespace vq::detect
