/*
 * Starts a program found through PATH from an argument vector, without a shell, waits for it and
 * reduces its wait status to one integer. The keeping variant also sends chosen streams to files
 * and reads them back once the child has ended.
 */
#include "vq/test/programs.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstring>

#include "vq/test/files.h"

extern char** environ;

namespace vq::test {
namespace {

// The pointers borrow the strings' buffers, so argv must outlive the result; the closing null
// marks the end of the arguments for the spawn call.
std::vector<char*> pointers_of(const std::vector<std::string>& argv) {
  std::vector<char*> pointers;
  for (const auto& a : argv) pointers.push_back(const_cast<char*>(a.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// A child killed by a signal gives -1, the same value as a program that could not be started.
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

ProgramRun run_program_keeping(const std::vector<std::string>& argv, const KeptStreams& files) {
  const auto args = pointers_of(argv);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  constexpr int kFlags = O_WRONLY | O_CREAT | O_TRUNC;
  if (!files.output.empty()) posix_spawn_file_actions_addopen(&actions, 1, files.output.c_str(), kFlags, 0600);
  if (!files.errors.empty()) posix_spawn_file_actions_addopen(&actions, 2, files.errors.c_str(), kFlags, 0600);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number itself, so errno is not consulted.
  if (rc != 0) return {-1, {}, std::string("posix_spawn: ") + std::strerror(rc)};
  int status = 0;
  rusage usage{};
  // wait4 also yields the child's resource usage, from which the peak memory is kept.
  if (wait4(pid, &status, 0, &usage) != pid) return {-1, {}, "wait4 failed"};
  ProgramRun run{exit_status(status), {}, {}, usage.ru_maxrss};
  if (!files.output.empty()) run.output = read_file(files.output);
  if (!files.errors.empty()) run.errors = read_file(files.errors);
  return run;
}

}  // namespace vq::test
