// The page's channel (ui/CHANNEL.md) on the shell's side: the user script
// that gives the page its `vq` object, the script message handler that takes
// its invokes and dialogs, and the events handed back to it.
//
// Who may speak: only the top frame of app://localhost/ receives the script,
// and a message counts only when it carries this run's key (which no other
// page ever sees) while the view shows one of our pages; anything else is
// refused and runs nothing.
//
// Threads: built and attached on the main thread; emit() and the commands'
// replies may come from any thread and reach the page through the main
// loop. The channel must outlive the main loop.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <string_view>

#include "dialogs.h"
#include "vq/commands/dispatcher.h"

namespace vq::shell {

class Channel {
 public:
  // Hands one invocation over; false when no command has that name.
  using Invoke = std::function<bool(std::string_view name, commands::Arguments arguments, commands::Reply reply)>;

  // Registers the handler and the script on `manager`, which it keeps.
  // Requires: `dialogs` outlives the channel.
  Channel(WebKitUserContentManager* manager, Invoke invoke, Dialogs& dialogs);
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;
  ~Channel();

  // The view whose page may speak; before it is set every message is refused.
  void attach(WebKitWebView* view) { view_ = view; }

  // Queues the event for the page; any thread.
  void emit(std::string_view event, std::string payload_json);

  // The user script's source, with this run's key in it.
  [[nodiscard]] const std::string& script() const { return script_; }

 private:
  static gboolean on_message(WebKitUserContentManager* manager, JSCValue* value, WebKitScriptMessageReply* reply,
                             gpointer self);
  void handle(JSCValue* value, WebKitScriptMessageReply* reply);
  void deliver(const std::string& event, const std::string& payload);

  WebKitUserContentManager* manager_;
  Invoke invoke_;
  Dialogs& dialogs_;
  std::string token_;
  std::string script_;
  WebKitWebView* view_ = nullptr;
  gulong handler_ = 0;
};

}  // namespace vq::shell
