// vq-bridge: the page in a browser over the real commands. Serves the page's
// embedded files with their headers on 127.0.0.1, takes the page's
// invocations and dialogs by POST, sends events as server-sent events, and
// lets the test script the dialogs and send a drop (README.md).
//
// A development tool, never installed. It prints one JSON line on standard
// output, {"port": N, "token": "…"}, then serves until its standard input
// ends. Every request must carry the per-run token in the cookie vq_bridge.
#include <sys/random.h>

#include <cstdio>
#include <future>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include <httplib.h>

#include "dialogs.h"
#include "event_hub.h"
#include "shim_source.h"
#include "vq/assets/assets.h"
#include "vq/commands/app_state.h"
#include "vq/commands/dispatcher.h"
#include "vq/commands/system_ports.h"
#include "vq/pdf/engine.h"
#include "vq/records/json_writer.h"

namespace {

using vq::bridge::EventHub;
using vq::bridge::ScriptedDialogs;
using vq::commands::Answer;

// What the command line sets. A path left unset makes main() use the directory compiled in.
struct Options {
  std::optional<std::filesystem::path> pdfium;
  bool no_engine = false;
  std::optional<std::filesystem::path> resources;
  vq::commands::Settings settings;
};

// Status 2 marks a bad command line; the failures at run time exit with 1.
int usage() {
  std::fputs("usage: vq-bridge [--pdfium DIR | --no-engine] [--resources DIR] [--update-host URL]\n", stderr);
  return 2;
}

// --no-engine stands alone; the other flags take the next argument as their value, so one in last
// place is refused. A flag given twice keeps its last value.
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
    } else {
      return std::nullopt;
    }
  }
  return options;
}

// Turns 16 random bytes into 32 hexadecimal digits, which need no escaping in a cookie or in the
// JSON line main() prints.
std::string random_token() {
  unsigned char bytes[16];
  std::size_t got = 0;
  // getrandom may give fewer bytes than asked for, so the loop goes on from where the last call
  // ended.
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n <= 0) {
      std::perror("vq-bridge: getrandom");
      std::exit(1);
    }
    got += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (const unsigned char b : bytes) {
    // High half first: the byte 0xA7 becomes "a7".
    token += kHex[b >> 4];
    token += kHex[b & 15];
  }
  return token;
}

// The value of the cookie `name` in a Cookie header, if any.
std::optional<std::string_view> cookie(std::string_view header, std::string_view name) {
  // Walks the pairs between semicolons. In "a=1; vq_bridge=xyz" the first pair does not match and
  // is cut off, the space is skipped, and "xyz" is returned. The result is a view into `header`,
  // so the caller must keep that text alive.
  while (!header.empty()) {
    const auto cut = header.find(';');
    std::string_view pair = header.substr(0, cut);
    while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
    // The '=' must follow the name directly, so "vq_bridge2=x" is not taken for vq_bridge. The
    // size test comes first to keep the index in range.
    if (pair.size() > name.size() && pair.starts_with(name) && pair[name.size()] == '=') {
      return pair.substr(name.size() + 1);
    }
    if (cut == std::string_view::npos) break;
    header.remove_prefix(cut + 1);
  }
  return std::nullopt;
}

// Same length and bytes, compared without stopping at the first difference.
bool same_secret(std::string_view a, std::string_view b) {
  // Leaving early here tells only the length, which is 32 for every token.
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  // XOR leaves a bit wherever two bytes differ and OR keeps it, so `diff` ends at zero only when
  // all bytes match.
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// Sends exactly these bytes with these headers: a body of known length is
// never re-encoded by the server, whatever the client accepts.
void send_exact(httplib::Response& res, int status, std::string bytes, std::string_view content_type) {
  res.status = status;
  // The provider runs after the handler has returned, so the lambda shares ownership of the body;
  // a reference to the local text would dangle.
  auto body = std::make_shared<const std::string>(std::move(bytes));
  res.set_content_provider(body->size(), std::string(content_type),
                           [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                             return sink.write(body->data() + offset, length);
                           });
}

constexpr std::string_view kText = "text/plain; charset=utf-8";
constexpr std::string_view kJson = "application/json";

// Ties the HTTP routes to the dispatcher, the event hub and the scripted dialogs. The handlers run
// on the server's threads and capture `this`, so the bridge and the three objects it refers to
// must live until the server has stopped. The token, origin and host are only read once install()
// is done, which is why they have no lock.
class Bridge {
 public:
  Bridge(vq::commands::Dispatcher& dispatcher, EventHub& hub, ScriptedDialogs& dialogs, std::string token)
      : dispatcher_(dispatcher), hub_(hub), dialogs_(dialogs), token_(std::move(token)) {}

  // Requires: called once, before the server listens.
  void install(httplib::Server& server, int port) {
    // Both texts are compared literally, port included, so a page opened through "localhost" is
    // refused.
    origin_ = "http://127.0.0.1:" + std::to_string(port);
    host_ = "127.0.0.1:" + std::to_string(port);
    // Runs before routing, so the check covers the page's files, the shim and the test routes
    // alike; Unhandled lets routing go on.
    server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
      if (admitted(req)) return httplib::Server::HandlerResponse::Unhandled;
      send_exact(res, 403, "forbidden", kText);
      return httplib::Server::HandlerResponse::Handled;
    });
    server.Post("/invoke", [this](const httplib::Request& req, httplib::Response& res) { invoke(req, res); });
    server.Post("/dialog", [this](const httplib::Request& req, httplib::Response& res) {
      auto answer = dialogs_.show(req.body);
      if (answer) {
        // A cancelled dialog is also a 200, with null as its body; 400 is kept for a request
        // show() could not accept.
        send_exact(res, 200, std::move(*answer), kJson);
      } else {
        send_exact(res, 400, answer.error(), kText);
      }
    });
    server.Get("/events", [this](const httplib::Request&, httplib::Response& res) { events(res); });
    server.Get("/test/shim.js", [](const httplib::Request&, httplib::Response& res) {
      send_exact(res, 200, std::string(vq::bridge::kShimSource), "text/javascript; charset=utf-8");
    });
    server.Post("/test/dialogs", [this](const httplib::Request& req, httplib::Response& res) {
      const auto queued = dialogs_.queue_answers(req.body);
      if (queued) {
        send_exact(res, 200, "null", kJson);
      } else {
        send_exact(res, 400, queued.error(), kText);
      }
    });
    server.Get("/test/dialog-log", [this](const httplib::Request&, httplib::Response& res) {
      send_exact(res, 200, dialogs_.log_json(), kJson);
    });
    // An event stream starts at the moment it subscribes, so a caller can wait here for a listener
    // before sending a drop that would otherwise be missed.
    server.Get("/test/status", [this](const httplib::Request&, httplib::Response& res) {
      send_exact(res, 200, "{\"listeners\":" + std::to_string(hub_.subscribers()) + "}", kJson);
    });
    server.Post("/test/drop", [this](const httplib::Request& req, httplib::Response& res) { drop(req, res); });
    // Routes are tried in the order registered: this pattern matches every path and must stay
    // last, or it would take /events and the other GET routes.
    server.Get(".*", [](const httplib::Request& req, httplib::Response& res) {
      auto asset = vq::assets::find_asset(req.path);
      // Set before the lookup's result is tested, so the 404 carries the policy too.
      res.set_header("Content-Security-Policy", std::string(vq::assets::content_security_policy()));
      if (!asset) {
        send_exact(res, 404, "not found", kText);
        return;
      }
      send_exact(res, 200, std::move(asset->bytes), asset->content_type);
    });
  }

 private:
  // The per-run token, our own host name, and no other site's page.
  bool admitted(const httplib::Request& req) const {
    // Held in a named string because cookie() returns a view into it.
    const std::string cookies = req.get_header_value("Cookie");
    const auto value = cookie(cookies, "vq_bridge");
    if (!value || !same_secret(*value, token_)) return false;
    if (req.get_header_value("Host") != host_) return false;
    // Browsers leave Origin out of ordinary same-origin GET requests, so its absence is accepted;
    // when present it must match exactly.
    return !req.has_header("Origin") || req.get_header_value("Origin") == origin_;
  }

  // Runs one command and holds this server thread until its answer comes. The status tells the
  // cases apart: 400 for a malformed invocation, 404 for an unknown command, 422 for an error from
  // the command itself, 200 for its JSON result.
  void invoke(const httplib::Request& req, httplib::Response& res) {
    auto parsed = vq::commands::parse_json_noting_repeats(req.body);
    if (!parsed || !parsed->value.is_object()) {
      send_exact(res, 400, "invocation: JSON object expected", kText);
      return;
    }
    nlohmann::json& value = parsed->value;
    const auto name = value.find("name");
    if (name == value.end() || !name->is_string()) {
      send_exact(res, 400, "invocation: name expected", kText);
      return;
    }
    vq::commands::Arguments arguments;
    for (const auto& path : parsed->repeated_paths) {
      // A key repeated inside the arguments is passed on by its top-level name: the path ["args",
      // "filter", "x"] adds "filter". A repeat elsewhere, or of "args" itself, is refused here.
      if (path.size() < 2 || path.front() != "args") {
        send_exact(res, 400, "invocation: key given twice", kText);
        return;
      }
      arguments.repeated.push_back(path[1]);
    }
    const auto args = value.find("args");
    // An invocation without arguments is given an empty object.
    arguments.value = args == value.end() ? nlohmann::json::object() : std::move(*args);
    const std::string command = name->get<std::string>();

    // The callback refers to this local promise, so the function must not return while a callback
    // may still come. get() ensures that for an accepted command; a false return from the
    // dispatcher must mean that no callback will follow.
    std::promise<Answer> promise;
    std::future<Answer> answered = promise.get_future();
    const bool handled = dispatcher_.invoke(command, std::move(arguments),
                                            [&promise](Answer answer) { promise.set_value(std::move(answer)); });
    if (!handled) {
      send_exact(res, 404, "command " + command + " not found", kText);
      return;
    }
    Answer answer = answered.get();
    if (answer) {
      send_exact(res, 200, std::move(*answer), kJson);
    } else {
      send_exact(res, 422, std::move(answer.error()), kText);
    }
  }

  void events(httplib::Response& res) {
    res.set_header("Cache-Control", "no-store");
    // Subscribes while the request is handled, not at the provider's first call, so events sent in
    // between still reach this stream. The position is shared because it must outlast this
    // function and carry over from one provider call to the next.
    auto position = std::make_shared<std::size_t>(hub_.subscribe());
    res.set_chunked_content_provider(
        "text/event-stream",
        [this, position](std::size_t, httplib::DataSink& sink) {
          if (hub_.closed()) return false;
          // Each call sends at most one event, or an idle line after two seconds without any.
          auto event = hub_.next(*position, std::chrono::milliseconds(2000));
          std::string frame;
          if (event) {
            ++*position;
            frame = "event: " + event->name + "\n";
            std::string_view data = event->payload_json;
            // A line break would end the data field, so each line of the payload gets its own
            // prefix: "a\nb" goes out as two data lines, which the browser joins again with a line
            // break. An empty payload still gives one data line.
            for (;;) {
              const auto cut = data.find('\n');
              frame += "data: ";
              frame += data.substr(0, cut);
              frame += '\n';
              if (cut == std::string_view::npos) break;
              data.remove_prefix(cut + 1);
            }
            // The blank line ends the event; until it arrives the browser delivers nothing.
            frame += '\n';
          } else {
            // next() returns nothing both for a time-out and for a closed hub; only the time-out
            // keeps the stream open.
            if (hub_.closed()) return false;
            frame = ": idle\n\n";  // finds out soon when the page has gone
          }
          return sink.write(frame.data(), frame.size());
        },
        [this](bool) { hub_.unsubscribe(); });
  }

  void drop(const httplib::Request& req, httplib::Response& res) {
    const nlohmann::json body = nlohmann::json::parse(req.body, nullptr, false);
    const auto paths = body.is_object() ? body.find("paths") : body.end();
    // Malformed JSON is no object either, so it takes this same refusal.
    if (!body.is_object() || paths == body.end() || !paths->is_array()) {
      send_exact(res, 400, "drop: {\"paths\": [...]} expected", kText);
      return;
    }
    // The payload is complete before anything is published, so one entry that is not a text
    // refuses the whole drop and the page sees no event.
    std::string payload = "{\"paths\":[";
    bool first = true;
    for (const auto& path : *paths) {
      if (!path.is_string()) {
        send_exact(res, 400, "drop: paths must be texts", kText);
        return;
      }
      if (!first) payload += ',';
      first = false;
      vq::records::append_json_string(payload, path.get<std::string>());
    }
    payload += "]}";
    // The hub keeps the order, so each stream gets the enter before the drop, both with the same
    // paths.
    hub_.publish("drag-enter", payload);
    hub_.publish("drag-drop", payload);
    send_exact(res, 200, "null", kJson);
  }

  vq::commands::Dispatcher& dispatcher_;
  EventHub& hub_;
  ScriptedDialogs& dialogs_;
  std::string token_;
  std::string origin_;
  std::string host_;
};

}  // namespace

int main(int argc, char** argv) {
  const auto options = parse_options(argc, argv);
  if (!options) return usage();

  vq::commands::AppState state;
  std::optional<vq::pdf::PdfEngine> engine;
  // With --no-engine a --pdfium directory has no effect.
  if (!options->no_engine) {
    auto loaded = vq::pdf::load_pdf_engine(options->pdfium.value_or(VQ_DEFAULT_PDFIUM_DIR));
    if (loaded) {
      // Moved to its final place before it is installed, so the state is given the object that
      // lives as long as main() and not the local result.
      engine.emplace(std::move(*loaded));
      vq::commands::install_engine(state, *engine);
    } else {
      // A failed load does not end the program: the reason is printed, recorded in the state, and
      // serving goes on.
      std::fprintf(stderr, "vq-bridge: %s\n", loaded.error().c_str());
      vq::commands::record_engine_failure(state, loaded.error());
    }
  }

  // Declared before the ports and the server because their callbacks refer to it, and so destroyed
  // after them.
  EventHub hub;
  ScriptedDialogs dialogs;
  vq::commands::SystemPorts ports(options->resources.value_or(VQ_DEFAULT_RESOURCES_DIR),
                                  [&hub](std::string_view event, std::string payload) {
                                    hub.publish(std::string(event), std::move(payload));
                                  });
  {
    vq::commands::Dispatcher dispatcher(state, ports, options->settings);
    const std::string token = random_token();
    httplib::Server server;
    // Every open event stream and every invocation waiting for its command
    // holds a thread.
    server.new_task_queue = [] { return new httplib::ThreadPool(32); };
    // Binding comes before listening because install() needs the port for its host and origin
    // checks, and the line printed below announces it.
    const int port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0) {
      std::fputs("vq-bridge: no free port on 127.0.0.1\n", stderr);
      return 1;
    }
    Bridge bridge(dispatcher, hub, dialogs, token);
    bridge.install(server, port);
    // Listens on a thread of its own, as this one stays reading standard input.
    std::thread serving([&server] { server.listen_after_bind(); });
    // std::endl flushes: a parent reading through a pipe would otherwise wait for a line still in
    // the buffer.
    std::cout << "{\"port\":" << port << ",\"token\":\"" << token << "\"}" << std::endl;

    // Serves until the test closes our standard input (or goes away).
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    // The order matters. Closing the hub first wakes the event streams and ends them, so their
    // threads are free when the server stops. The join then ensures that no handler still uses the
    // bridge, and wait_idle() lets the remaining tasks end before the dispatcher is destroyed.
    hub.close();
    server.stop();
    serving.join();
    dispatcher.wait_idle();
  }
  return 0;
}
