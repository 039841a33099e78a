// Running a helper program as a child process, without a shell: to its end
// under a time limit (its output discarded or kept up to a size), or started
// and left to run, reaped when it ends.
//
// Any thread. run_child and run_child_capturing block until the child has
// ended or was killed; start_child returns once the program runs.
#pragma once

#include <chrono>
#include <cstddef>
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
// The error is the system's description when the child cannot be started
// (the program missing or not executable included).
// Requires: argv is not empty.
[[nodiscard]] std::expected<ChildOutcome, std::string> run_child(const std::vector<std::string>& argv,
                                                                 std::chrono::milliseconds timeout,
                                                                 std::uint64_t address_space_limit = 0);

struct CapturedChild {
  ChildOutcome outcome;
  std::string output;       // standard output, at most the limit asked for
  bool output_cut = false;  // it wrote more: the group was killed there
};

// What else a child whose output is kept is given.
struct CaptureOptions {
  // A descriptor the child reads as its standard input, from where its
  // offset stands; -1: /dev/null. Handed over as it is, never closed here.
  int input = -1;
  // As run_child's: bytes of address space of the child and of each process
  // it starts; 0: no limit.
  std::uint64_t address_space_limit = 0;
};

// As run_child, with standard output kept up to `output_limit` bytes. A
// child that writes more is killed at once rather than read to its end.
// Requires: argv is not empty.
[[nodiscard]] std::expected<CapturedChild, std::string> run_child_capturing(const std::vector<std::string>& argv,
                                                                            std::chrono::milliseconds timeout,
                                                                            std::size_t output_limit,
                                                                            const CaptureOptions& options = {});

// Starts argv[0] with the arguments as they are, standard input and output
// on /dev/null, standard error the caller's, and returns without waiting; a
// thread of its own reaps the child when it ends, so none is left behind as
// a zombie. The error is the system's description when it cannot be started.
// Requires: argv is not empty.
[[nodiscard]] std::expected<void, std::string> start_child(const std::vector<std::string>& argv);

}  // namespace vq::pipeline
