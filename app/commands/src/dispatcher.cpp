#include "vq/commands/dispatcher.h"

#include <exception>
#include <new>

#include "command_table.h"
#include "out_of_memory.h"
#include "task_runner.h"

namespace vq::commands {

Ports::~Ports() = default;

struct Dispatcher::Impl {
  Impl(AppState& s, Ports& p, Settings settings_) : state(s), ports(p), settings(std::move(settings_)) {}
  AppState& state;
  Ports& ports;
  Settings settings;
  // Declared last: destroyed first, so every job ends while the rest lives.
  TaskRunner tasks;
  SerialQueue main;
};

namespace {

// Runs the body and replies once, whatever it does: an exception that
// escapes a body is an internal error for the page, and the guards it
// unwound have left their locks unusable.
void run(const CommandRow& row, AppState& state, Ports& ports, const Settings& settings, Arguments& arguments,
         Reply& reply) {
  CommandContext context{state, ports, settings, row.name};
  Answer answer;
  try {
    answer = row.body(context, arguments);
  } catch (const std::bad_alloc&) {
    answer = std::unexpected(std::string(kOutOfMemory));
  } catch (const std::exception& e) {
    answer = std::unexpected(std::string("Erreur interne : ") + e.what());
  } catch (...) {
    answer = std::unexpected(std::string("Erreur interne : exception inconnue"));
  }
  reply(std::move(answer));
}

}  // namespace

Dispatcher::Dispatcher(AppState& state, Ports& ports, Settings settings)
    : impl_(std::make_unique<Impl>(state, ports, std::move(settings))) {}

Dispatcher::~Dispatcher() = default;

bool Dispatcher::invoke(std::string_view name, Arguments arguments, Reply reply) {
  const CommandRow* row = find_command(name);
  if (row == nullptr) return false;
  Impl& impl = *impl_;
  auto job = [row, &impl, arguments = std::move(arguments), reply = std::move(reply)]() mutable {
    run(*row, impl.state, impl.ports, impl.settings, arguments, reply);
  };
  switch (row->runs) {
    case RunsOn::immediate:
      job();
      break;
    case RunsOn::main:
      impl.main.submit(std::move(job));
      break;
    case RunsOn::task:
      impl.tasks.submit(std::move(job));
      break;
  }
  return true;
}

void Dispatcher::wait_idle() {
  // A main command may start no task and a task no main command, so one
  // pass over each is enough.
  impl_->main.wait_idle();
  impl_->tasks.wait_idle();
}

}  // namespace vq::commands
