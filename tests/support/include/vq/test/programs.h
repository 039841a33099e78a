// The programs the tests run as independent checkers (poppler, qpdf, Python,
// LibreOffice, the development tools), always without a shell, so that no
// file name is ever read as a command.
//
// Safe to call from any thread; each call waits for its own child.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vq::test {

// Runs argv[0] (looked up in PATH unless it holds a '/') with `argv` and
// waits for it. Its exit status, or -1 when it could not be started or was
// ended by a signal.
int run_program(const std::vector<std::string>& argv);

// Where a program's standard output and standard error go; an empty path
// leaves that stream as the test's own.
struct KeptStreams {
  std::filesystem::path output;
  std::filesystem::path errors;
};

struct ProgramRun {
  int status = -1;     // as run_program answers
  std::string output;  // what the program wrote on its kept standard output
  std::string errors;  // on its kept standard error, or why it could not be run
  long peak_kib = 0;   // the program's peak resident memory
};

// run_program with the kept streams written to their files (created or
// emptied) and read back once the program has ended.
ProgramRun run_program_keeping(const std::vector<std::string>& argv, const KeptStreams& files);

}  // namespace vq::test
