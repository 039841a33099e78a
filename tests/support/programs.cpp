#include "vq/test/programs.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>

#include "vq/test/files.h"

extern char** environ;

namespace vq::test {
namespace {

std::vector<char*> pointers_of(const std::vector<std::string>& argv) {
  std::vector<char*> pointers;
  for (const auto& a : argv) pointers.push_back(const_cast<char*>(a.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

int exit_status(int wait_status) { return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1; }

}  // namespace

int run_program(const std::vector<std::string>& argv) {
  const auto args = pointers_of(argv);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return exit_status(status);
}

ProgramRun run_program_keeping(const std::vector<std::string>& argv, KeptStream stream,
                               const std::filesystem::path& file) {
  const auto args = pointers_of(argv);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, static_cast<int>(stream), file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return {-1, std::string("posix_spawn: ") + std::strerror(rc)};
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return {-1, "waitpid failed"};
  return {exit_status(status), read_file(file)};
}

}  // namespace vq::test
