// The words a profile field's pattern announces, as the page lists them:
// each "|" alternative stripped of its regular-expression syntax.
//
// Pure; any thread.
#pragma once

#include <string>
#include <string_view>

namespace vq::commands {

// The alternatives of `pattern` (split at every "|", parentheses or not),
// each cleaned of "$ ) * + ? ^ { }", of "(", "(?" and "(?:", of backslash
// escapes of letters, a class replaced by its first character that is not
// "^", blanks collapsed; those of two bytes or more, each once, joined with
// ", ".
[[nodiscard]] std::string field_words(std::string_view pattern);

}  // namespace vq::commands
