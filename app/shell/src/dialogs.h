// The page's four dialogs (open, save, message, ask) and its alert and
// confirm: native GTK dialogs with French labels, or, under automation,
// answers taken from a file the test writes, each dialog logged as one JSON
// line (ui/CHANNEL.md gives both formats).
//
// Main thread only.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace vq::shell {

struct DialogRequest {
  std::string dialog;               // "open", "save", "message" or "ask"
  std::optional<std::string> text;  // message and ask
  nlohmann::json options = nlohmann::json::object();
};

using DialogDone = std::function<void(nlohmann::json answer)>;

class Dialogs {
 public:
  Dialogs() = default;
  Dialogs(const Dialogs&) = delete;
  Dialogs& operator=(const Dialogs&) = delete;
  virtual ~Dialogs();
  // Shows the dialog and calls `done` once with the page's answer.
  virtual void show(const DialogRequest& request, DialogDone done) = 0;
};

// The buttons' labels as shown, OK first: the page's or the French defaults.
[[nodiscard]] nlohmann::json dialog_labels(const DialogRequest& request);

// The log line of one dialog and the answer the page received.
[[nodiscard]] std::string dialog_log_line(const DialogRequest& request, const nlohmann::json& answer);

// Requires: `parent` outlives the dialogs (they close with it).
[[nodiscard]] std::unique_ptr<Dialogs> native_dialogs(GtkWindow* parent);
// The Nth dialog takes the Nth line of `answers` (read again each time);
// every dialog appends its line to `log`.
[[nodiscard]] std::unique_ptr<Dialogs> scripted_dialogs(std::optional<std::filesystem::path> answers,
                                                        std::optional<std::filesystem::path> log);

// The page's alert and confirm become `dialogs`' message and question, titled
// "Velmorandique", with the buttons "OK" (and "Annuler").
// Requires: `dialogs` outlives the view.
void route_script_dialogs(WebKitWebView* view, Dialogs& dialogs);

}  // namespace vq::shell
