/*
 * Connects the commands to the system: the home folder comes from the environment or the user
 * database, and child processes are passed on to the pipeline's functions.
 */
#include "vq/commands/system_ports.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "vq/pipeline/child_process.h"

namespace vq::commands {

std::optional<std::filesystem::path> SystemPorts::home_folder() {
  // An unset, empty or relative HOME falls through to the user database.
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return std::filesystem::path(home);
  // The entry belongs to the C library and a later lookup may overwrite it, so the path is copied
  // out immediately.
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    return std::filesystem::path(entry->pw_dir);
  }
  return std::nullopt;
}

std::expected<ChildResult, std::string> SystemPorts::run_child(const std::vector<std::string>& argv,
                                                               std::chrono::milliseconds time_limit,
                                                               std::size_t output_limit) {
  return pipeline::run_child_capturing(argv, time_limit, output_limit);
}

std::expected<void, std::string> SystemPorts::start_child(const std::vector<std::string>& argv) {
  return pipeline::start_child(argv);
}

}  // namespace vq::commands
