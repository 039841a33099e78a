/*
 * Answers dialog requests from a queue filled in advance, without putting anything on screen. A
 * request is parsed and checked first; then, under one lock, the oldest queued answer is taken,
 * shaped to what that kind of dialog can return, logged and handed back. Queue and log share that
 * lock, so log lines stand in the order answers were used. An answer has to be queued before the
 * page asks: an empty queue gives null or false at once instead of waiting.
 */
#include "dialogs.h"

#include <optional>

namespace vq::bridge {
namespace {

using Json = nlohmann::ordered_json;

// A missing key and a value of another type both become null, so the log line keeps the same keys
// either way.
Json string_or_null(const Json& options, const char* key) {
  const auto it = options.find(key);
  return it != options.end() && it->is_string() ? *it : Json(nullptr);
}

std::string label_or(const Json& options, const char* key, const char* fallback) {
  const auto it = options.find(key);
  return it != options.end() && it->is_string() ? it->get<std::string>() : std::string(fallback);
}

bool flag(const Json& options, const char* key) {
  const auto it = options.find(key);
  return it != options.end() && it->is_boolean() && it->get<bool>();
}

// What the page receives from a queued answer (nothing when the queue was
// empty), in the form its dialog answers.
Json received(std::string_view dialog, bool multiple, const std::optional<Json>& queued) {
  // A message returns nothing, yet show() has already taken a queue entry for it: count one entry
  // for each message when filling the queue.
  if (dialog == "message") return nullptr;
  // Only a queued true means yes; an empty queue or a value of another type gives false, not null.
  if (dialog == "ask") return queued && queued->is_boolean() && queued->get<bool>();
  if (!queued) return nullptr;
  if (dialog == "open" && multiple) {
    if (queued->is_string()) return Json::array({*queued});
    if (queued->is_array()) {
      Json paths = Json::array();
      for (const auto& p : *queued) {
        // Entries that are not texts are dropped: ["a.pdf", 3] gives ["a.pdf"], and an empty array
        // stays an empty array rather than null.
        if (p.is_string()) paths.push_back(p);
      }
      return paths;
    }
    return nullptr;
  }
  if (queued->is_string()) return *queued;
  // A single choice takes the first of several: ["a.pdf", "b.pdf"] gives "a.pdf". A save dialog
  // given an array gets null.
  if (dialog == "open" && queued->is_array() && !queued->empty() && queued->front().is_string()) {
    return queued->front();
  }
  return nullptr;
}

}  // namespace

std::expected<void, std::string> ScriptedDialogs::queue_answers(std::string_view json_array) {
  // With exceptions turned off, malformed text parses to a discarded value, which is no array and
  // so takes the error return.
  Json answers = Json::parse(json_array, nullptr, false);
  if (!answers.is_array()) return std::unexpected(std::string("a JSON array of answers is expected"));
  std::lock_guard lock(mutex_);
  for (auto& answer : answers) answers_.push_back(std::move(answer));
  return {};
}

std::expected<std::string, std::string> ScriptedDialogs::show(std::string_view request_text) {
  const Json request = Json::parse(request_text, nullptr, false);
  if (!request.is_object()) return std::unexpected(std::string("a JSON object is expected"));
  const auto kind = request.find("dialog");
  if (kind == request.end() || !kind->is_string()) return std::unexpected(std::string("dialog kind expected"));
  const std::string dialog = kind->get<std::string>();
  if (dialog != "open" && dialog != "save" && dialog != "message" && dialog != "ask") {
    return std::unexpected("unknown dialog " + dialog);
  }
  const auto options_it = request.find("options");
  const Json options = options_it != request.end() && options_it->is_object() ? *options_it : Json::object();
  const bool multiple = dialog == "open" && flag(options, "multiple");
  const bool directory = dialog == "open" && flag(options, "directory");

  Json labels = Json::array();
  if (dialog == "message") labels.push_back(label_or(options, "okLabel", "OK"));
  if (dialog == "ask") {
    labels.push_back(label_or(options, "okLabel", "Oui"));
    labels.push_back(label_or(options, "cancelLabel", "Non"));
  }
  const auto filters_it = options.find("filters");
  const Json filters = filters_it != options.end() && filters_it->is_array() ? *filters_it : Json::array();
  const bool has_text = dialog == "message" || dialog == "ask";

  std::lock_guard lock(mutex_);
  std::optional<Json> queued;
  // Taken only after the checks above, so a refused request uses up no answer.
  if (!answers_.empty()) {
    queued = std::move(answers_.front());
    answers_.pop_front();
  }
  const Json answer = received(dialog, multiple, queued);
  // The ordered JSON type keeps keys as inserted: the order of these assignments is the order in
  // the log line.
  Json line = Json::object();
  line["dialog"] = dialog;
  line["title"] = string_or_null(options, "title");
  line["text"] = has_text ? string_or_null(request, "text") : Json(nullptr);
  line["kind"] = string_or_null(options, "kind");
  line["labels"] = labels;
  line["multiple"] = multiple;
  line["directory"] = directory;
  line["defaultPath"] = string_or_null(options, "defaultPath");
  line["filters"] = filters;
  line["answer"] = answer;
  log_.push_back(line.dump(-1, ' ', false, Json::error_handler_t::replace));
  return answer.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string ScriptedDialogs::log_json() {
  std::lock_guard lock(mutex_);
  std::string out = "[";
  // Each entry is already serialized JSON, so joining with commas is enough; an empty log gives
  // "[]".
  for (std::size_t i = 0; i < log_.size(); ++i) {
    if (i > 0) out += ',';
    out += log_[i];
  }
  out += ']';
  return out;
}

}  // namespace vq::bridge
