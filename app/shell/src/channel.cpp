/*
 * Carries messages between the page and the program. At construction a random key is written into
 * the user script; each incoming message must bring it back before handle passes an invocation to
 * the dispatcher or a dialog request to the dialogs. Replies and events are queued on the main
 * loop, which alone touches the WebKit objects when sending, whatever thread produced the text.
 * Replies travel as {"ok":...} or {"err":...}, and events through a page function whose name
 * contains the key.
 */
#include "channel.h"

#include <gio/gio.h>
#include <sys/random.h>

#include <array>
#include <cstdio>
#include <memory>

#include "asset_scheme.h"
#include "vq/records/json_writer.h"

extern "C" GResource* vq_shell_get_resource(void);

namespace vq::shell {
namespace {

using nlohmann::json;

std::string random_token() {
  std::array<unsigned char, 16> bytes{};
  std::size_t got = 0;
  while (got < bytes.size()) {
    // getrandom may give fewer bytes than asked, or -1 when interrupted; the loop keeps what
    // arrived and asks for the rest.
    const ssize_t n = getrandom(bytes.data() + got, bytes.size() - got, 0);
    if (n > 0) got += static_cast<std::size_t>(n);
  }
  std::string hex;
  for (const unsigned char b : bytes) {
    // Two digits and the closing NUL: byte 10 becomes "0a", so the 16 bytes always make 32
    // characters.
    std::array<char, 3> two{};
    std::snprintf(two.data(), two.size(), "%02x", b);
    hex += two.data();
  }
  return hex;
}

std::string channel_script(const std::string& token) {
  GBytes* data = g_resource_lookup_data(vq_shell_get_resource(), "/shell/channel.js", G_RESOURCE_LOOKUP_FLAGS_NONE,
                                        nullptr);
  gsize size = 0;
  const auto* text = static_cast<const char*>(g_bytes_get_data(data, &size));
  // Built with its size because GBytes data carries no promise of a final NUL, and copied before
  // the bytes are released.
  std::string script(text, size);
  g_bytes_unref(data);
  const std::string mark = "@TOKEN@";
  // Every mark is replaced; the search resumes after the inserted key, so replaced text is not
  // scanned again.
  for (auto at = script.find(mark); at != std::string::npos; at = script.find(mark, at + token.size())) {
    script.replace(at, mark.size(), token);
  }
  return script;
}

// One answer on its way to the page: the reply handle and the context its
// value is made in, both kept alive until the main loop sends it.
struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  std::string text;
};

void send_reply(WebKitScriptMessageReply* reply, JSCContext* context, std::string& text) {
  JSCValue* value = jsc_value_new_string(context, text.c_str());
  // The page's value holds its own copy: a large answer is let go before
  // it is sent.
  std::string().swap(text);
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
}

// Queues the reply for the main loop, from whichever thread answers.
void queue_reply(WebKitScriptMessageReply* reply, JSCContext* context, std::string text) {
  auto* pending = new PendingReply{reply, context, std::move(text)};
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      +[](gpointer data) -> gboolean {
        std::unique_ptr<PendingReply> p(static_cast<PendingReply*>(data));
        send_reply(p->reply, p->context, p->text);
        // Gives back the two references handle took. Each accepted message must therefore queue
        // exactly one reply: none would leak them, two would release them twice.
        webkit_script_message_reply_unref(p->reply);
        g_object_unref(p->context);
        return G_SOURCE_REMOVE;
      },
      pending, nullptr);
}

// Wraps the answer where it stands: the analysis of a large document is
// hundreds of megabytes, written with room to spare.
std::string ok_text(std::string answer_json) {
  // The answer must already be valid JSON, as it is neither parsed nor escaped: [1,2] becomes
  // {"ok":[1,2]}.
  answer_json.insert(0, "{\"ok\":");
  answer_json += '}';
  return answer_json;
}

std::string err_text(std::string_view message) {
  std::string text = "{\"err\":";
  records::append_json_string(text, message);
  text += '}';
  return text;
}

// A member that is a string, or empty: what a page posts is never trusted to
// have the expected types.
std::string text_member(const json& message, const char* key) {
  const auto found = message.find(key);
  return found != message.end() && found->is_string() ? found->get<std::string>() : std::string();
}

struct PendingEvent {
  Channel* channel;
  std::string event;
  std::string payload;
};

}  // namespace

// token_ must stay declared before script_ in the class: members are initialised in declaration
// order and the script is built from the key.
Channel::Channel(WebKitUserContentManager* manager, Invoke invoke, Dialogs& dialogs)
    : manager_(WEBKIT_USER_CONTENT_MANAGER(g_object_ref(manager))), invoke_(std::move(invoke)), dialogs_(dialogs), token_(random_token()),
      script_(channel_script(token_)) {
  // Connected before the handler is registered, so that no message can arrive while nobody
  // listens.
  handler_ = g_signal_connect(manager_, "script-message-with-reply-received::vq", G_CALLBACK(on_message), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager_, "vq", nullptr);
  const char* const allow[] = {"app://localhost/*", nullptr};
  WebKitUserScript* user_script = webkit_user_script_new(script_.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(manager_, user_script);
  webkit_user_script_unref(user_script);
}

Channel::~Channel() {
  // The manager may live on through other references, so the signal is cut first; otherwise it
  // would call into a destroyed channel.
  g_signal_handler_disconnect(manager_, handler_);
  g_object_unref(manager_);
}

gboolean Channel::on_message(WebKitUserContentManager* /*manager*/, JSCValue* value, WebKitScriptMessageReply* reply,
                             gpointer self) {
  static_cast<Channel*>(self)->handle(value, reply);
  // TRUE tells WebKit that the reply is taken care of, even when it comes later.
  return TRUE;
}

void Channel::handle(JSCValue* value, WebKitScriptMessageReply* reply) {
  char* text = jsc_value_to_json(value, 0);
  // Parsing without exceptions yields a discarded value on bad input, which fails the is_object
  // test below just as a null does.
  json message = text != nullptr ? json::parse(text, nullptr, false) : json();
  g_free(text);
  // The address is read at each message because the view may have navigated since the script was
  // injected. A refusal happens before any reference is taken, so it can reply directly.
  const bool ours = view_ != nullptr && webkit_web_view_get_uri(view_) != nullptr &&
                    is_app_uri(webkit_web_view_get_uri(view_)) && message.is_object() &&
                    text_member(message, "token") == token_;
  if (!ours) {
    webkit_script_message_reply_return_error_message(reply, "refusé");
    return;
  }
  // The command or dialog may answer long after this handler returns, so both objects are kept
  // until queue_reply's callback releases them.
  JSCContext* context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
  webkit_script_message_reply_ref(reply);
  const std::string kind = text_member(message, "kind");
  if (kind == "invoke") {
    const auto name = message.find("name");
    const auto args = message.find("args");
    if (name == message.end() || !name->is_string()) {
      queue_reply(reply, context, err_text("command name missing"));
      return;
    }
    const std::string command = name->get<std::string>();
    commands::Arguments arguments;
    // Missing arguments become an empty object; present ones are moved out of the message, which
    // is not read for them again.
    arguments.value = args != message.end() ? std::move(*args) : json::object();
    const bool handled = invoke_(command, std::move(arguments), [reply, context](commands::Answer answer) {
      queue_reply(reply, context, answer ? ok_text(std::move(*answer)) : err_text(answer.error()));
    });
    // This relies on invoke_ not calling the reply when it returns false, or the message would be
    // answered twice.
    if (!handled) queue_reply(reply, context, err_text("command " + command + " not found"));
    return;
  }
  if (kind == "dialog") {
    DialogRequest request;
    request.dialog = text_member(message, "dialog");
    // Kept optional rather than read with text_member, so that an absent text stays distinct from
    // an empty one.
    if (const auto t = message.find("text"); t != message.end() && t->is_string()) request.text = t->get<std::string>();
    if (const auto o = message.find("options"); o != message.end() && o->is_object()) request.options = *o;
    if (request.dialog == "open" || request.dialog == "save" || request.dialog == "message" ||
        request.dialog == "ask") {
      dialogs_.show(request, [reply, context](json answer) {
        // File paths need not be valid UTF-8. The replace handler substitutes the bad bytes where
        // the default dump would throw.
        queue_reply(reply, context, ok_text(answer.dump(-1, ' ', false, json::error_handler_t::replace)));
      });
      return;
    }
  }
  queue_reply(reply, context, err_text("unknown message"));
}

void Channel::emit(std::string_view event, std::string payload_json) {
  auto* pending = new PendingEvent{this, std::string(event), std::move(payload_json)};
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      +[](gpointer data) -> gboolean {
        std::unique_ptr<PendingEvent> p(static_cast<PendingEvent*>(data));
        p->channel->deliver(p->event, p->payload);
        return G_SOURCE_REMOVE;
      },
      pending, nullptr);
}

void Channel::deliver(const std::string& event, const std::string& payload) {
  // Checked at delivery, not in emit: the page may have changed while the event was queued. An
  // event with no page of ours to receive it is dropped.
  if (view_ == nullptr || webkit_web_view_get_uri(view_) == nullptr || !is_app_uri(webkit_web_view_get_uri(view_))) {
    return;
  }
  GVariantBuilder arguments;
  // The dictionary's keys become the parameter names of the function body below, so values reach
  // the page as strings and need no escaping into script source.
  g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
  const std::string receiver = "__vq_" + token_;
  g_variant_builder_add(&arguments, "{sv}", "receiver", g_variant_new_string(receiver.c_str()));
  g_variant_builder_add(&arguments, "{sv}", "name", g_variant_new_string(event.c_str()));
  g_variant_builder_add(&arguments, "{sv}", "payload", g_variant_new_string(payload.c_str()));
  static constexpr char kBody[] =
      "const deliver = window[receiver]; if (typeof deliver === 'function') deliver(name, payload);";
  webkit_web_view_call_async_javascript_function(view_, kBody, -1, g_variant_builder_end(&arguments), nullptr,
                                                 nullptr, nullptr, nullptr, nullptr);
}

}  // namespace vq::shell
