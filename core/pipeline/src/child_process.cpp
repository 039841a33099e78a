#include "vq/pipeline/child_process.h"

#include <fcntl.h>
#include <poll.h>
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

// A pipe closed on exec. A child that could not become the program reports
// why on one, so an empty read there means the program runs.
class Pipe {
 public:
  Pipe() {
    if (pipe2(fds_, O_CLOEXEC) != 0) fds_[0] = fds_[1] = -1;
  }
  ~Pipe() {
    close_read();
    close_write();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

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

// Where the child's standard output and error go.
struct ChildStreams {
  int input = -1;               // -1: /dev/null
  int output = -1;              // a pipe's write end; -1: /dev/null
  bool inherit_errors = false;  // false: /dev/null
};

// In the child between fork and exec: the parent may run other threads, so
// only async-signal-safe calls, and nothing that allocates.
[[noreturn]] void become_program(char* const* arguments, const struct sigaction& default_action,
                                 std::uint64_t address_space_limit, ChildStreams streams, int report) {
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
  bool ready = in != -1 && out != -1 && dup2(streams.input != -1 ? streams.input : in, STDIN_FILENO) != -1 &&
               dup2(streams.output != -1 ? streams.output : out, STDOUT_FILENO) != -1 &&
               (streams.inherit_errors || dup2(out, STDERR_FILENO) != -1);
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

void reap(pid_t pid, int& status) {
  while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {
  }
}

// Forks and runs the program; its pid once exec has succeeded, or the
// system's description of why it could not start (the child then reaped).
std::expected<pid_t, std::string> start(const std::vector<std::string>& argv, std::uint64_t address_space_limit,
                                        ChildStreams streams) {
  std::vector<char*> arguments;
  arguments.reserve(argv.size() + 1);
  for (const std::string& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);

  Pipe report;
  if (!report.open()) return std::unexpected(std::string(std::strerror(errno)));
  const pid_t pid = fork();
  if (pid == -1) return std::unexpected(std::string(std::strerror(errno)));
  if (pid == 0) become_program(arguments.data(), default_action, address_space_limit, streams, report.write_end());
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
    reap(pid, status);
    return std::unexpected(std::string(std::strerror(start_error)));
  }
  return pid;
}

ChildOutcome outcome_of(int status) {
  if (WIFEXITED(status)) return ChildOutcome{ChildOutcome::End::Exited, WEXITSTATUS(status)};
  return ChildOutcome{ChildOutcome::End::Signalled, WIFSIGNALED(status) ? WTERMSIG(status) : 0};
}

// Waits for the child until the deadline; past it the group is killed.
ChildOutcome wait_until(pid_t pid, std::chrono::steady_clock::time_point deadline) {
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
      reap(pid, status);
      return ChildOutcome{ChildOutcome::End::TimedOut, SIGKILL};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return outcome_of(status);
}

}  // namespace

std::expected<ChildOutcome, std::string> run_child(const std::vector<std::string>& argv,
                                                   std::chrono::milliseconds timeout,
                                                   std::uint64_t address_space_limit) {
  auto pid = start(argv, address_space_limit, ChildStreams{});
  if (!pid) return std::unexpected(std::move(pid.error()));
  return wait_until(*pid, std::chrono::steady_clock::now() + timeout);
}

std::expected<CapturedChild, std::string> run_child_capturing(const std::vector<std::string>& argv,
                                                              std::chrono::milliseconds timeout,
                                                              std::size_t output_limit,
                                                              const CaptureOptions& options) {
  Pipe output;
  if (!output.open()) return std::unexpected(std::string(std::strerror(errno)));
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  auto pid = start(argv, options.address_space_limit, ChildStreams{options.input, output.write_end(), false});
  output.close_write();
  if (!pid) return std::unexpected(std::move(pid.error()));

  CapturedChild result;
  bool timed_out = false;
  char buffer[16384];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timed_out = true;
      break;
    }
    pollfd ready{output.read_end(), POLLIN, 0};
    const int polled = poll(&ready, 1, static_cast<int>(left.count()));
    if (polled < 0 && errno == EINTR) continue;
    if (polled == 0) {
      timed_out = true;
      break;
    }
    if (polled < 0) break;
    const ssize_t n = read(output.read_end(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    const auto got = static_cast<std::size_t>(n);
    if (got > output_limit - result.output.size()) {
      // Whatever follows is not wanted: the child is not read to its end.
      result.output_cut = true;
      break;
    }
    result.output.append(buffer, got);
  }
  output.close_read();
  if (timed_out || result.output_cut) {
    kill(-*pid, SIGKILL);
    int status = 0;
    reap(*pid, status);
    result.outcome = timed_out ? ChildOutcome{ChildOutcome::End::TimedOut, SIGKILL} : outcome_of(status);
    return result;
  }
  // The output is closed: whatever still runs gets the time that is left.
  result.outcome = wait_until(*pid, deadline);
  return result;
}

std::expected<void, std::string> start_child(const std::vector<std::string>& argv) {
  auto pid = start(argv, 0, ChildStreams{-1, -1, true});
  if (!pid) return std::unexpected(std::move(pid.error()));
  // The opener may outlive the call by as long as it likes; its own waiter
  // collects its status whenever it ends.
  std::thread([child = *pid] {
    int status = 0;
    reap(child, status);
  }).detach();
  return {};
}

}  // namespace vq::pipeline
