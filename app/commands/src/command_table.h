// The thirty command names, where each runs and its body. Looked up by the
// dispatcher; the names are compared exactly, letter case included.
#pragma once

#include <array>
#include <string_view>

#include "commands.h"

namespace vq::commands {

enum class RunsOn {
  main,       // the dispatcher's serial command thread
  task,       // a worker of the task runner
  immediate,  // the caller's thread, at once (only stores a flag)
};

struct CommandRow {
  std::string_view name;
  RunsOn runs;
  CommandBody body;
};

inline constexpr std::size_t kCommandCount = 30;

[[nodiscard]] const std::array<CommandRow, kCommandCount>& command_table();

// The row of `name`; null when it is none of the thirty.
[[nodiscard]] const CommandRow* find_command(std::string_view name);

}  // namespace vq::commands
