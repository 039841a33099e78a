// The file and process access of the pipeline, behind an interface so that
// tests can run it in memory (and count what was read).
//
// default_env() is the real system: files through POSIX, conversions of
// word-processing files through LibreOffice headless. It is stateless and may
// be used from any number of threads at once; an Env given by a test is used
// from the calling thread only.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace vq::pipeline {

// Why a conversion gave no package.
struct ConversionFailure {
  enum class Reason {
    CannotStart,  // the converter could not be started; `detail` says why
    Failed,       // it ran but ended badly, timed out or wrote nothing
  };
  Reason reason = Reason::Failed;
  std::string detail;
};

class Env {
 public:
  Env() = default;
  Env(const Env&) = delete;
  Env& operator=(const Env&) = delete;
  virtual ~Env();

  // The whole file; the error is the system's description of the failure.
  virtual std::expected<std::vector<std::byte>, std::string> read_file(const std::filesystem::path& path) = 0;

  // A Word package (.docx) made from the word-processing file at `path`.
  virtual std::expected<std::vector<std::byte>, ConversionFailure> convert_to_word_package(
      const std::filesystem::path& path) = 0;
};

Env& default_env();

}  // namespace vq::pipeline
