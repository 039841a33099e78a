// Reading the page's JSON while noting the keys given twice, which
// nlohmann's parser settles silently by keeping the last: the arguments of
// one invocation, and any JSON text with the paths of its repeated keys.
//
// Pure functions of their text; any thread.
#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace vq::commands {

// The arguments of one invocation: the parsed value (normally an object)
// and the argument keys under which the text gave some key twice, which the
// parser alone would have settled silently by keeping the last.
struct Arguments {
  nlohmann::json value;
  std::vector<std::string> repeated;
};

// A JSON text parsed, with every key given twice anywhere: the keys of the
// objects that lead to it, then the repeated key itself.
struct ParsedJson {
  nlohmann::json value;
  std::vector<std::vector<std::string>> repeated_paths;
};
[[nodiscard]] std::expected<ParsedJson, std::string> parse_json_noting_repeats(std::string_view text);

// Arguments from a JSON text as the page sent it.
[[nodiscard]] std::expected<Arguments, std::string> parse_arguments(std::string_view json_text);

}  // namespace vq::commands
