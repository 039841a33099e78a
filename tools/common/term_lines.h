// The term files of the development tools: one option-list entry a line
// (key, U+001F, value; a line without U+001F is a plain term).
//
// Pure functions: safe to call from any thread.
#pragma once

#include <string_view>

#include "vq/detect/options.h"

namespace vq::tools {

// The entries of a term file's content, in order. A carriage return before
// the line feed and empty lines are left out, so that a file saved on
// Windows or ending in a blank line gives the same list.
inline detect::TermList parse_term_lines(std::string_view content) {
  detect::TermList terms;
  while (!content.empty()) {
    const std::size_t lf = content.find('\n');
    std::string_view line = content.substr(0, lf);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!line.empty()) terms.emplace_back(line);
    if (lf == std::string_view::npos) break;
    content.remove_prefix(lf + 1);
  }
  return terms;
}

}  // namespace vq::tools
