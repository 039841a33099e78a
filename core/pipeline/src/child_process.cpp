#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace vq::pipeline {
namespace {

// The pipe on which a child that could not become the program reports why;
// closed on exec, so an empty read means the program runs.
class StartReport {
 public:
  StartReport() {
    if (pipe2(fds_, O_CLOEXEC) != 0) fds_[0] = fds_[1] = -1;
  }
  ~StartReport() {
    close_read();
    close_write();
  }
  StartReport(const StartReport&) = delete;
  StartReport& operator=(const StartReport&) = delete;

  bool open() const { return fds_[0] != -1; }
  int read_end() const { return fds_[0]; }
  int write_end() const { return fds_[1]; }
  void close_read() { close_fd(fds_[0]); }
  void close_write() { close_fd(fds_[1]); }

 private:
  static void close_fd(int& fd) {
    if (fd != -1) ::close(fd);
    fd = -1;
  }
  int fds_[2] = {-1, -1};
};

// In the child between fork and exec: the parent may run other threads, so
// only async-signal-safe calls, and nothing that allocates.
[[noreturn]] void become_program(char* const* arguments, const struct sigaction& default_action,
                                 std::uint64_t address_space_limit, int report) {
  // A group of its own lets a timeout kill the helpers the program starts
  // (soffice runs soffice.bin beneath it). Signals the caller blocks or
  // ignores must not follow the child.
  setpgid(0, 0);
  for (int signal = 1; signal < NSIG; ++signal) sigaction(signal, &default_action, nullptr);
  sigset_t no_signals;
  sigemptyset(&no_signals);
  sigprocmask(SIG_SETMASK, &no_signals, nullptr);
  const int in = ::open("/dev/null", O_RDONLY);
  const int out = ::open("/dev/null", O_WRONLY);
  bool ready = in != -1 && out != -1 && dup2(in, STDIN_FILENO) != -1 && dup2(out, STDOUT_FILENO) != -1 &&
               dup2(out, STDERR_FILENO) != -1;
  if (ready && address_space_limit != 0) {
    // The limit holds for the program and for every process it starts.
    const rlimit limit{address_space_limit, address_space_limit};
    ready = setrlimit(RLIMIT_AS, &limit) == 0;
  }
  // execve, not execvp: the program is named by its absolute path and PATH
  // plays no part.
  if (ready) execve(arguments[0], arguments, environ);
  const int error = errno;
  [[maybe_unused]] const ssize_t written = write(report, &error, sizeof error);
  _exit(127);
}

}  // namespace

std::expected<ChildOutcome, std::string> run_child(const std::vector<std::string>& argv,
                                                   std::chrono::milliseconds timeout,
                                                   std::uint64_t address_space_limit) {
  std::vector<char*> arguments;
  arguments.reserve(argv.size() + 1);
  for (const std::string& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);

  StartReport report;
  if (!report.open()) return std::unexpected(std::string(std::strerror(errno)));
  const pid_t pid = fork();
  if (pid == -1) return std::unexpected(std::string(std::strerror(errno)));
  if (pid == 0) become_program(arguments.data(), default_action, address_space_limit, report.write_end());
  // Also here, so that the group exists before any kill below, whichever of
  // the two runs first; once the child has run exec this fails, harmlessly.
  setpgid(pid, pid);
  report.close_write();
  int start_error = 0;
  ssize_t got = 0;
  while ((got = read(report.read_end(), &start_error, sizeof start_error)) == -1 && errno == EINTR) {
  }
  if (got == sizeof start_error) {
    int status = 0;
    while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {
    }
    return std::unexpected(std::string(std::strerror(start_error)));
  }

  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  while (true) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done == -1 && errno != EINTR) {
      kill(-pid, SIGKILL);
      return ChildOutcome{ChildOutcome::End::Signalled, SIGKILL};
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(-pid, SIGKILL);
      while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {
      }
      return ChildOutcome{ChildOutcome::End::TimedOut, SIGKILL};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (WIFEXITED(status)) return ChildOutcome{ChildOutcome::End::Exited, WEXITSTATUS(status)};
  return ChildOutcome{ChildOutcome::End::Signalled, WIFSIGNALED(status) ? WTERMSIG(status) : 0};
}

}  // namespace vq::pipeline
