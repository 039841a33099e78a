// What the commands need from the program around them, and its settings:
// the event channel to the page, the resource and home folders, child
// processes and file access. The shell gives the real ones; tests and
// vq-cmd give their own.
//
// A Ports is called from the command thread and from task threads at once:
// every implementation is safe to call from several threads.
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vq/pipeline/child_process.h"
#include "vq/pipeline/env.h"

#ifndef VQ_UPDATE_HOST
#define VQ_UPDATE_HOST "update.invalid"
#endif

namespace vq::commands {

struct Settings {
  // Base address of the update server ("https://" and its host), set when
  // the application is configured.
  std::string update_host = "https://" VQ_UPDATE_HOST;
  std::filesystem::path curl = "/usr/bin/curl";
  std::filesystem::path opener = "/usr/bin/xdg-open";
  // How long a child process may run before it is killed.
  std::chrono::milliseconds child_time_limit{20000};
};

// How the child ended, its standard output up to the limit asked for, and
// whether it wrote more and was killed there.
using ChildResult = pipeline::CapturedChild;

class Ports {
 public:
  Ports() = default;
  Ports(const Ports&) = delete;
  Ports& operator=(const Ports&) = delete;
  virtual ~Ports();

  // Hands the event to the page. Queues and returns at once: it never waits
  // for the page, a window's thread or an output.
  virtual void emit(std::string_view event, std::string payload_json) = 0;

  // The application's resource folder (holding "exemple"); nothing when it
  // cannot be told.
  [[nodiscard]] virtual std::optional<std::filesystem::path> resource_folder() = 0;
  // The user's home folder; nothing when it cannot be told.
  [[nodiscard]] virtual std::optional<std::filesystem::path> home_folder() = 0;
  // The user's configuration folder, where "user-dirs.dirs" names the
  // documents folder: $XDG_CONFIG_HOME when it is an absolute path, else
  // ".config" in the home folder; nothing when neither can be told.
  [[nodiscard]] virtual std::optional<std::filesystem::path> config_folder();

  // Runs argv[0] (an absolute path) with the other arguments as they are,
  // without a shell, standard input empty and standard error discarded; its
  // standard output is kept up to `output_limit` bytes, and a child that
  // writes more is killed there. The error is the system's description when
  // it cannot be started.
  // Requires: argv is not empty.
  [[nodiscard]] virtual std::expected<ChildResult, std::string> run_child(const std::vector<std::string>& argv,
                                                                          std::chrono::milliseconds time_limit,
                                                                          std::size_t output_limit) = 0;

  // Starts argv[0] with the other arguments as they are, without a shell,
  // standard input and output on /dev/null, standard error inherited, and
  // returns without waiting; the child is reaped when it ends. The error is
  // the system's description when it cannot be started.
  // Requires: argv is not empty.
  [[nodiscard]] virtual std::expected<void, std::string> start_child(const std::vector<std::string>& argv) = 0;

  // All file access of the document pipeline.
  [[nodiscard]] virtual pipeline::Env& env() = 0;
};

}  // namespace vq::commands
