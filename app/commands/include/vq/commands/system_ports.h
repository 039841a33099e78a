// The Ports of a program without a window: events handed to a sink the
// program gives, the resource folder it was told, the home folder from the
// environment, child processes run without a shell, the real file system.
//
// Safe to call from several threads when the event sink is.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include "vq/commands/ports.h"

namespace vq::commands {

class SystemPorts : public Ports {
 public:
  using EventSink = std::function<void(std::string_view event, std::string payload_json)>;

  // Requires: `sink` queues and returns at once.
  SystemPorts(std::optional<std::filesystem::path> resources, EventSink sink)
      : SystemPorts(std::move(resources), std::move(sink), pipeline::default_env()) {}

  // With the file and process access of `env`: a desktop build that keeps
  // its helper programs in a folder of its own passes
  // pipeline::make_system_env_with_helpers(folder).
  // Requires: `sink` queues and returns at once; `env` outlives the ports.
  SystemPorts(std::optional<std::filesystem::path> resources, EventSink sink, pipeline::Env& env)
      : resources_(std::move(resources)), sink_(std::move(sink)), env_(env) {}

  void emit(std::string_view event, std::string payload_json) override { sink_(event, std::move(payload_json)); }
  [[nodiscard]] std::optional<std::filesystem::path> resource_folder() override { return resources_; }
  [[nodiscard]] std::optional<std::filesystem::path> home_folder() override;
  [[nodiscard]] std::expected<ChildResult, std::string> run_child(const std::vector<std::string>& argv,
                                                                  std::chrono::milliseconds time_limit,
                                                                  std::size_t output_limit) override;
  [[nodiscard]] std::expected<void, std::string> start_child(const std::vector<std::string>& argv) override;
  [[nodiscard]] pipeline::Env& env() override { return env_; }

 private:
  std::optional<std::filesystem::path> resources_;
  EventSink sink_;
  pipeline::Env& env_;
};

}  // namespace vq::commands
