// Running a helper program as a child process, without a shell, with a time
// limit. Any thread; the call blocks until the child has ended or was killed.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace vq::pipeline {

struct ChildOutcome {
  enum class End { Exited, Signalled, TimedOut };
  End end = End::Exited;
  int code = 0;  // exit status or signal number
};

// Runs argv[0] (an absolute path) with the arguments argv[1..] as they are,
// standard input, output and error on /dev/null, in a process group of its
// own. On expiry of `timeout` the whole group is killed. An
// `address_space_limit` other than 0 bounds the address space of the child
// and of each process it starts (bytes; an allocation past it fails there).
// The error is the system's description when the child cannot be started.
// Requires: argv is not empty.
[[nodiscard]] std::expected<ChildOutcome, std::string> run_child(const std::vector<std::string>& argv,
                                                                 std::chrono::milliseconds timeout,
                                                                 std::uint64_t address_space_limit = 0);

}  // namespace vq::pipeline
