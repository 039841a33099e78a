// A state, ports and dispatcher for tests of the commands: commands are sent
// by name with their arguments as JSON text, and answered through a future.
// The engine is the process's one engine, shared by every state.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "test_support.h"
#include "vq/commands/app_state.h"
#include "vq/commands/dispatcher.h"
#include "vq/commands/ports.h"
#include "vq/commands/system_ports.h"

namespace vq::commands::test {

using namespace std::chrono_literals;

class TestPorts : public Ports {
 public:
  void emit(std::string_view event, std::string payload) override {
    if (on_event) on_event(event, payload);
    std::lock_guard lock(mutex_);
    events.emplace_back(event, std::move(payload));
  }
  std::optional<std::filesystem::path> resource_folder() override { return resources; }
  std::optional<std::filesystem::path> home_folder() override { return home; }
  // The home's ".config" unless a test names another: never the tester's.
  std::optional<std::filesystem::path> config_folder() override {
    if (config) return config;
    if (home) return *home / ".config";
    return std::nullopt;
  }
  // Real child processes: the tests give fake programs.
  std::expected<ChildResult, std::string> run_child(const std::vector<std::string>& argv,
                                                    std::chrono::milliseconds time_limit,
                                                    std::size_t output_limit) override {
    return children.run_child(argv, time_limit, output_limit);
  }
  std::expected<void, std::string> start_child(const std::vector<std::string>& argv) override {
    return children.start_child(argv);
  }
  pipeline::Env& env() override { return file_access != nullptr ? *file_access : pipeline::default_env(); }

  std::optional<std::filesystem::path> resources;
  pipeline::Env* file_access = nullptr;  // the system's when null
  std::optional<std::filesystem::path> home;
  std::optional<std::filesystem::path> config;
  std::vector<std::pair<std::string, std::string>> events;
  // Called on the emitting thread before the event is kept.
  std::function<void(std::string_view, const std::string&)> on_event;
  SystemPorts children{std::nullopt, [](std::string_view, std::string) {}};

 private:
  std::mutex mutex_;
};

enum class Engine { bound, none };

class Harness {
 public:
  explicit Harness(Engine engine = Engine::bound, Settings settings = {}) : dispatcher(state, ports, std::move(settings)) {
    if (engine == Engine::bound) install_engine(state, pdf::test::engine());
  }

  // Sends the command; the future holds its answer. Unknown names fail the
  // test.
  std::future<Answer> send(std::string_view name, std::string_view arguments = "{}") {
    auto parsed = parse_arguments(arguments);
    EXPECT_TRUE(parsed) << arguments;
    auto promise = std::make_shared<std::promise<Answer>>();
    auto future = promise->get_future();
    const bool handled =
        dispatcher.invoke(name, parsed ? std::move(*parsed) : Arguments{}, [promise](Answer a) { promise->set_value(std::move(a)); });
    EXPECT_TRUE(handled) << name;
    if (!handled) promise->set_value(std::unexpected(std::string("not handled")));
    return future;
  }

  Answer call(std::string_view name, std::string_view arguments = "{}") {
    auto future = send(name, arguments);
    if (future.wait_for(60s) != std::future_status::ready) {
      ADD_FAILURE() << name << " did not answer";
      return std::unexpected(std::string("timeout"));
    }
    return future.get();
  }

  // The answer parsed; fails the test on an error.
  nlohmann::json ok(std::string_view name, std::string_view arguments = "{}") {
    const Answer a = call(name, arguments);
    EXPECT_TRUE(a) << name << " " << arguments << ": " << a.error();
    return a ? nlohmann::json::parse(*a) : nlohmann::json();
  }

  std::string error(std::string_view name, std::string_view arguments = "{}") {
    const Answer a = call(name, arguments);
    EXPECT_FALSE(a) << name << " " << arguments << " answered " << *a;
    return a ? std::string() : a.error();
  }

  nlohmann::json open(const std::filesystem::path& path, std::string_view terms = "null") {
    return ok("ouvrir_document",
              "{\"path\":" + nlohmann::json(path.string()).dump() + ",\"termes\":" + std::string(terms) + "}");
  }

  // The state's documents part, read under its lock.
  std::vector<std::uint32_t> ids() {
    auto documents = state.documents.lock();
    std::vector<std::uint32_t> out;
    for (const auto& d : documents->list) out.push_back(d.id);
    return out;
  }
  std::optional<std::uint32_t> current() { return state.documents.lock()->current; }
  std::uint32_t last_id() { return state.documents.lock()->last_id; }

  AppState state;
  TestPorts ports;
  Dispatcher dispatcher;
};

// A text file that the engine reads as one block per line.
std::filesystem::path write_text(const std::filesystem::path& folder, std::string_view name, std::string_view text);

// A one-page PDF with the lines, 20 points apart.
std::filesystem::path write_pdf(const std::filesystem::path& folder, std::string_view name,
                                const std::vector<std::string>& lines);

// The ids of an analysis' detections, in order.
std::vector<std::string> detection_ids(const nlohmann::json& analysis);

// A JSON text of the value.
template <typename T>
std::string js(const T& value) {
  return nlohmann::json(value).dump();
}

// Categories of an analysis' detections, with their texts.
std::vector<std::pair<std::string, std::string>> findings(const nlohmann::json& analysis);

}  // namespace vq::commands::test
