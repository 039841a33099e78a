// Parsing the page's JSON while noting keys given twice, which nlohmann's
// parser settles silently by keeping the last.
#include <set>
#include <string>
#include <vector>

#include "vq/commands/json_parsing.h"

namespace vq::commands {
namespace {

// One frame per object or array still open, innermost last. Each object has its own `seen`, so the
// same key in two sibling objects is not a repeat.
struct Frame {
  bool object = false;
  std::string key;  // the member being read, in an object
  std::set<std::string, std::less<>> seen;
};

}  // namespace

std::expected<ParsedJson, std::string> parse_json_noting_repeats(std::string_view text) {
  ParsedJson parsed;
  std::vector<Frame> frames;
  const auto note = [&](int, nlohmann::json::parse_event_t event, nlohmann::json& value) {
    using Event = nlohmann::json::parse_event_t;
    switch (event) {
      case Event::object_start:
        frames.push_back(Frame{true, {}, {}});
        break;
      case Event::array_start:
        frames.push_back(Frame{false, {}, {}});
        break;
      case Event::object_end:
      case Event::array_end:
        if (!frames.empty()) frames.pop_back();
        break;
      case Event::key: {
        // A key is only reported inside an open object, whose frame is then the last one.
        Frame& frame = frames.back();
        frame.key = value.get<std::string>();
        // For {"a": [{"b": 1, "b": 2}]} the second "b" is noted with the path "a", "b": arrays
        // have a frame but add no part to the path. A key given three times is noted twice.
        if (!frame.seen.insert(frame.key).second) {
          std::vector<std::string> path;
          for (const Frame& f : frames) {
            if (f.object) path.push_back(f.key);
          }
          parsed.repeated_paths.push_back(std::move(path));
        }
        break;
      }
      case Event::value:
        break;
    }
    // Returning true keeps every value; the callback only observes, and repeats do not stop the
    // parsing.
    return true;
  };
  // Without exceptions, unreadable text yields a discarded value, which the next check turns into
  // an error.
  parsed.value = nlohmann::json::parse(text.begin(), text.end(), note, /*allow_exceptions=*/false);
  if (parsed.value.is_discarded()) return std::unexpected(std::string("JSON illisible"));
  return parsed;
}

std::expected<Arguments, std::string> parse_arguments(std::string_view json_text) {
  auto parsed = parse_json_noting_repeats(json_text);
  if (!parsed) return std::unexpected(parsed.error());
  Arguments arguments{std::move(parsed->value), {}};
  for (const auto& path : parsed->repeated_paths) {
    // Only the outermost key is kept, so a repeat deep inside an argument marks the whole
    // argument: the path "a", "b" gives "a".
    if (!path.empty()) arguments.repeated.push_back(path.front());
  }
  return arguments;
}

}  // namespace vq::commands
