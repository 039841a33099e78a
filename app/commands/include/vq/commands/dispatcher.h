// The one door from the shell to the thirty commands: a name, the parsed
// arguments and a reply called once, from whichever thread finished the
// command, with the JSON answer or an error text.
//
// Which thread runs what:
// - "main" commands (the short ones: switching, closing, catalogues, table
//   look-ups, pasted-text restore, …) run one at a time, in the order they
//   arrived, on a command thread the dispatcher owns, never on the caller's
//   (a window's) thread, so that a command waiting for a lock freezes no
//   window;
// - `arreter_lot` only stores the stop flag and runs at once on the caller's
//   thread, so a batch can be stopped whatever the command thread is doing;
// - "task" commands (opening, re-analysis, exports, tables on disk, batch, …)
//   run on a task runner that starts a worker whenever none is idle, so that
//   no task queues behind another one waiting for a lock.
// invoke() itself never waits for a command.
//
// Where the bodies are: every body is declared in src/commands.h, listed
// once in the name table of src/command_table.cpp and defined in its group's
// file (src/<group>.cpp, picked up by the CMake glob).
//
// A Dispatcher may be called from any number of threads; its destructor
// waits for every command it accepted.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "vq/commands/app_state.h"
#include "vq/commands/json_parsing.h"
#include "vq/commands/ports.h"

namespace vq::commands {

// The JSON answer, or the error text the page shows.
using Answer = std::expected<std::string, std::string>;
using Reply = std::move_only_function<void(Answer)>;

class Dispatcher {
 public:
  // Requires: `state` and `ports` outlive the dispatcher.
  Dispatcher(AppState& state, Ports& ports, Settings settings);
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;
  ~Dispatcher();

  // False when `name` is none of the thirty commands (compared exactly): the
  // invocation is not handled and `reply` is released uncalled. Otherwise
  // the command is started or queued and `reply` will be called once.
  [[nodiscard]] bool invoke(std::string_view name, Arguments arguments, Reply reply);

  // Blocks until every command accepted so far has answered.
  void wait_idle();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vq::commands
