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

enum class KeptStream { Output = 1, Errors = 2 };

struct ProgramRun {
  int status = -1;     // as run_program answers
  std::string output;  // what the program wrote on the kept stream, or why it could not be run
};

// run_program with the program's standard output or standard error written
// to `file` (created or emptied) and read back once the program has ended.
ProgramRun run_program_keeping(const std::vector<std::string>& argv, KeptStream stream,
                               const std::filesystem::path& file);

}  // namespace vq::test
