// The page's native dialogs, scripted: each takes the next answer of a queue
// the test fills, and leaves one log line in the format the desktop shell
// writes under --automation (ui/CHANNEL.md).
//
// Safe to call from several threads.
#pragma once

#include <deque>
#include <expected>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace vq::bridge {

class ScriptedDialogs {
 public:
  // Appends the answers of a JSON array to the queue.
  [[nodiscard]] std::expected<void, std::string> queue_answers(std::string_view json_array);

  // Shows one dialog: `request` is the JSON object the shim sends,
  // {"dialog": "open" | "save" | "message" | "ask", "text"?: …, "options"?: {…}}.
  // Answers the JSON value the page receives.
  [[nodiscard]] std::expected<std::string, std::string> show(std::string_view request);

  // The log lines so far, as one JSON array.
  [[nodiscard]] std::string log_json();

 private:
  std::mutex mutex_;
  std::deque<nlohmann::ordered_json> answers_;
  std::vector<std::string> log_;
};

}  // namespace vq::bridge
