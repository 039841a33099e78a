// vq-cmd: the commands without a window. Reads one request per line on
// standard input, hands it to the dispatcher, and writes every answer and
// event as one JSON line on standard output, in the order they are produced
// (see protocol.md). At the end of the input it waits for its tasks.
//
// A development tool, never installed. It echoes and logs nothing of a
// request: a password sent to a command stays out of every output.
#include <string.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "vq/commands/app_state.h"
#include "vq/commands/dispatcher.h"
#include "vq/commands/system_ports.h"
#include "vq/pdf/engine.h"
#include "vq/records/json_writer.h"

namespace {

using vq::commands::Answer;

// One output line in up to three parts, written one after the other: a large
// answer goes out as it stands, never copied into a line of its own.
struct Line {
  std::string head;
  std::string body;
  std::string tail;
};

// Whole lines written and flushed by one thread, in the order queued; queuing
// never waits for the output.
class LineWriter {
 public:
  LineWriter() : thread_([this] { run(); }) {}
  ~LineWriter() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

  void queue(Line line) {
    {
      std::lock_guard lock(mutex_);
      lines_.push_back(std::move(line));
    }
    changed_.notify_all();
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return stopping_ || !lines_.empty(); });
      if (lines_.empty()) return;
      Line line = std::move(lines_.front());
      lines_.pop_front();
      lock.unlock();
      for (const std::string* part : {&line.head, &line.body, &line.tail}) {
        std::fwrite(part->data(), 1, part->size(), stdout);
      }
      std::fputc('\n', stdout);
      std::fflush(stdout);
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Line> lines_;
  bool stopping_ = false;
  std::thread thread_;
};

Line answer_line(std::optional<std::uint64_t> seq, Answer answer) {
  Line line;
  line.head = "{\"seq\":";
  line.head += seq ? std::to_string(*seq) : "null";
  if (answer) {
    line.head += ",\"ok\":";
    // Already JSON, kept byte for byte and sent as it stands.
    line.body = std::move(*answer);
  } else {
    line.head += ",\"err\":";
    vq::records::append_json_string(line.head, answer.error());
  }
  line.tail = "}";
  return line;
}

void wipe(std::string& text) {
  text.resize(text.capacity());
  explicit_bzero(text.data(), text.size());
  text.clear();
}

struct Options {
  std::optional<std::filesystem::path> pdfium;
  bool no_engine = false;
  std::optional<std::filesystem::path> resources;
  vq::commands::Settings settings;
};

int usage() {
  std::fputs(
      "usage: vq-cmd [--pdfium DIR | --no-engine] [--resources DIR] [--update-host URL] [--curl PATH]\n"
      "              [--opener PATH] [--child-time-limit MS] < requests\n",
      stderr);
  return 2;
}

std::optional<Options> parse_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    if (flag == "--no-engine") {
      options.no_engine = true;
      continue;
    }
    if (i + 1 >= argc) return std::nullopt;
    const std::string value = argv[++i];
    if (flag == "--pdfium") {
      options.pdfium = value;
    } else if (flag == "--resources") {
      options.resources = value;
    } else if (flag == "--update-host") {
      options.settings.update_host = value;
    } else if (flag == "--curl") {
      options.settings.curl = value;
    } else if (flag == "--opener") {
      options.settings.opener = value;
    } else if (flag == "--child-time-limit") {
      char* end = nullptr;
      const unsigned long long ms = std::strtoull(value.c_str(), &end, 10);
      if (end == value.c_str() || *end != '\0') return std::nullopt;
      options.settings.child_time_limit = std::chrono::milliseconds(ms);
    } else {
      return std::nullopt;
    }
  }
  return options;
}

// The request's sequence number, command and arguments; an error text for a
// line that is not a request.
struct Request {
  std::uint64_t seq = 0;
  std::string cmd;
  vq::commands::Arguments arguments;
};

std::expected<Request, std::string> read_request(std::string_view line) {
  auto parsed = vq::commands::parse_json_noting_repeats(line);
  if (!parsed) return std::unexpected(std::string("ligne illisible : JSON attendu"));
  nlohmann::json& value = parsed->value;
  if (!value.is_object()) return std::unexpected(std::string("ligne illisible : objet attendu"));
  Request request;
  for (const auto& path : parsed->repeated_paths) {
    if (path.size() < 2 || path.front() != "args") {
      return std::unexpected(std::string("ligne illisible : clé répétée"));
    }
    request.arguments.repeated.push_back(path[1]);
  }
  const auto seq = value.find("seq");
  if (seq == value.end() || !seq->is_number_unsigned()) {
    return std::unexpected(std::string("ligne illisible : « seq » entier attendu"));
  }
  const auto cmd = value.find("cmd");
  if (cmd == value.end() || !cmd->is_string()) {
    return std::unexpected(std::string("ligne illisible : « cmd » texte attendu"));
  }
  request.seq = seq->get<std::uint64_t>();
  request.cmd = cmd->get<std::string>();
  if (const auto args = value.find("args"); args != value.end()) request.arguments.value = std::move(*args);
  for (const auto& [key, unused] : value.items()) {
    if (key != "seq" && key != "cmd" && key != "args") {
      return std::unexpected(std::string("ligne illisible : clé inconnue"));
    }
  }
  return request;
}

}  // namespace

int main(int argc, char** argv) {
  const auto options = parse_options(argc, argv);
  if (!options) return usage();

  vq::commands::AppState state;
  std::optional<vq::pdf::PdfEngine> engine;
  if (!options->no_engine) {
    auto loaded = vq::pdf::load_pdf_engine(options->pdfium.value_or(VQ_DEFAULT_PDFIUM_DIR));
    if (loaded) {
      engine.emplace(std::move(*loaded));
      vq::commands::install_engine(state, *engine);
    } else {
      vq::commands::record_engine_failure(state, loaded.error());
    }
  }

  LineWriter out;
  vq::commands::SystemPorts ports(options->resources, [&out](std::string_view event, std::string payload) {
    std::string line = "{\"event\":";
    vq::records::append_json_string(line, event);
    line += ",\"payload\":";
    line += payload;
    line += '}';
    out.queue(Line{std::move(line), {}, {}});
  });
  {
    vq::commands::Dispatcher dispatcher(state, ports, options->settings);
    std::string line;
    while (std::getline(std::cin, line)) {
      if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
      auto request = read_request(line);
      wipe(line);
      if (!request) {
        out.queue(answer_line(std::nullopt, std::unexpected(request.error())));
        continue;
      }
      const std::uint64_t seq = request->seq;
      const bool handled = dispatcher.invoke(request->cmd, std::move(request->arguments),
                                             [&out, seq](Answer answer) { out.queue(answer_line(seq, std::move(answer))); });
      if (!handled) {
        out.queue(answer_line(seq, std::unexpected("command " + request->cmd + " not found")));
      }
    }
    dispatcher.wait_idle();
  }
  return 0;
}
