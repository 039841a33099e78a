// The two shapes an error takes in this system.
//
// A failure the user sees is a French message; when a lower layer fails, its
// message is wrapped under the step that was under way: "Rendu : <detail>".
// step_error builds that form, so every layer spells it the same way.
//
// A broken invariant (a built-in pattern that does not compile, a value
// outside its enumeration) is a programming error, not a message for the
// user: fatal_error says what broke on stderr and stops the process.
//
// Both are pure apart from fatal_error's write to stderr and may be called
// from any number of threads at once.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace vq::text {

// "step : detail".
[[nodiscard]] inline std::string step_error(std::string_view step, std::string_view detail) {
  std::string message;
  message.reserve(step.size() + 3 + detail.size());
  message += step;
  message += " : ";
  message += detail;
  return message;
}

// Writes `message` and a line break to stderr, then aborts.
[[noreturn]] inline void fatal_error(std::string_view message) {
  std::fwrite(message.data(), 1, message.size(), stderr);
  std::fputc('\n', stderr);
  std::abort();
}

}  // namespace vq::text
