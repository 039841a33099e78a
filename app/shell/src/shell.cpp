/*
 * Builds the application around one Shell object that lives on run()'s stack and is passed to the
 * GTK callbacks by address. run() reads the options, chooses the folders and makes the dispatcher
 * before the main loop starts. Activation then creates the web view, its channel and the window,
 * and sets up the engine. Calls from the page go through the channel to the dispatcher, and events
 * come back through the same channel. Destroying the window detaches the channel, and run() then
 * ends the commands before it releases the rest.
 */
#include "shell.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "asset_scheme.h"
#include "channel.h"
#include "dialogs.h"
#include "drop_target.h"
#include "folders.h"
#include "pinch.h"
#include "vq/commands/app_state.h"
#include "vq/commands/dispatcher.h"
#include "vq/commands/engine_setup.h"
#include "vq/commands/system_ports.h"

extern "C" GResource* vq_shell_get_resource(void);

namespace vq::shell {
namespace {

namespace fs = std::filesystem;

// make_application registers this name on the session bus, so it is what a second start finds the
// first instance by.
constexpr char kApplicationId[] = "fr.velmorandique.app";
constexpr char kTitle[] = "Velmorandique";
constexpr int kWidth = 1320;
constexpr int kHeight = 860;
constexpr int kMinWidth = 980;
constexpr int kMinHeight = 620;

[[noreturn]] void fail_to_start(std::string_view reason) {
  // A string_view need not end in a zero byte, so the length is passed as the precision.
  std::fprintf(stderr, "Erreur au lancement de Velmorandique: %.*s\n", static_cast<int>(reason.size()),
               reason.data());
  // std::exit doesn't unwind the stack: the Shell in run() is not destroyed on this path.
  std::exit(101);
}

struct Options {
  bool automation = false;
};

Options parse_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    // Counting starts at 1 because argv[0] is the program's name.
    const std::string_view arg = argv[i];
    if (arg == "--automation") {
      options.automation = true;
    } else {
      fail_to_start("option inconnue « " + std::string(arg) + " » (seule --automation est comprise)");
    }
  }
  return options;
}

std::optional<fs::path> environment_path(const char* name) {
  const char* value = g_getenv(name);
  // A variable set to nothing counts as unset.
  if (value == nullptr || *value == '\0') return std::nullopt;
  return fs::path(value);
}

// The dialogs that the channel holds on to must exist before the window
// gives the native ones their parent: a forwarder that sends to whichever
// is set.
class DialogSlot : public Dialogs {
 public:
  // Keeps a reference to the owning pointer, not to the dialogs it holds, so dialogs assigned
  // later are found without telling the channel.
  explicit DialogSlot(std::unique_ptr<Dialogs>& target) : target_(target) {}
  void show(const DialogRequest& request, DialogDone done) override {
    if (target_) target_->show(request, std::move(done));
  }

 private:
  std::unique_ptr<Dialogs>& target_;
};

// Everything the running application owns; lives until run() returns.
struct Shell {
  Options options;
  // Members are initialised in the order declared: resources reads program, and ports reads
  // resources, so these must stay in this order.
  std::optional<fs::path> program = executable_path();
  std::optional<fs::path> resources = resource_folder(program);
  std::optional<fs::path> data;
  std::optional<fs::path> private_folder;  // under automation, removed at the end

  commands::AppState state;
  // Null until create_window has attached the channel and again once the window is destroyed;
  // events sent through the ports at those times are dropped.
  std::atomic<Channel*> channel{nullptr};
  commands::SystemPorts ports{resources, [this](std::string_view event, std::string payload) {
                                if (Channel* c = channel.load()) c->emit(event, std::move(payload));
                              }};
  commands::SystemEngineSetup engine;
  std::unique_ptr<commands::Dispatcher> dispatcher;
  // Declared before dialog_slot, which binds a reference to it.
  std::unique_ptr<Dialogs> dialogs;
  DialogSlot dialog_slot{dialogs};
  std::unique_ptr<Channel> page_channel;

  GtkApplication* application = nullptr;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
};

// Only our own pages load: every other navigation, new window and download
// is refused.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      // A request without a URI is refused like a foreign one.
      if (uri != nullptr && is_app_uri(uri)) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      // TRUE tells WebKit that the decision is made, so its default handler doesn't run.
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      // Content that the view can't display is dropped here instead of being turned into a
      // download.
      if (webkit_response_policy_decision_is_mime_type_supported(response)) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    default:
      webkit_policy_decision_ignore(decision);
      return TRUE;
  }
}

// Closing the window, or Ctrl+Q, while a batch runs: it stops after the
// file under way, and run() waits for it once the window is gone.
void quit(Shell& shell) {
  shell.state.batch_stop.store(true, std::memory_order_relaxed);
  // The "destroy" handler clears shell.window, so a second quit finds null and does nothing more
  // than raise the flag again.
  if (shell.window != nullptr) gtk_widget_destroy(GTK_WIDGET(shell.window));
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  quit(*static_cast<Shell*>(data));
  // quit has already destroyed the window; TRUE keeps GTK's default handler from doing so as well.
  return TRUE;
}

// The caller owns the returned icon. Null means that the resource is absent or can't be decoded,
// and the window then goes without one.
GdkPixbuf* window_icon() {
  GBytes* bytes =
      g_resource_lookup_data(vq_shell_get_resource(), "/shell/icon-32.png", G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
  if (bytes == nullptr) return nullptr;
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  GdkPixbuf* icon = gdk_pixbuf_new_from_stream(stream, nullptr, nullptr);
  // The stream holds its own reference to the bytes, and the icon needs neither once decoded.
  g_object_unref(stream);
  g_bytes_unref(bytes);
  return icon;
}

// The caller owns the returned context and must release it.
WebKitWebContext* make_context(Shell& shell) {
  WebKitWebsiteDataManager* data = nullptr;
  if (shell.data) {
    const std::string base = (*shell.data / "webkit").string();
    // Under automation the cache lies inside the private folder as well, so removing that folder
    // at the end takes it along.
    const std::string cache = shell.private_folder ? (*shell.private_folder / "cache").string()
                                                   : (fs::path(g_get_user_cache_dir()) / "velmorandique").string();
    data = webkit_website_data_manager_new("base-data-directory", base.c_str(), "base-cache-directory", cache.c_str(),
                                           nullptr);
  } else {
    // Without a data folder the view still works, but keeps its website data in memory only.
    data = webkit_website_data_manager_new_ephemeral();
  }
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  register_asset_scheme(context);
  // The plus sign turns a lambda without captures into a plain function pointer, which G_CALLBACK
  // can cast.
  g_signal_connect(context, "download-started", G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download) {
                     webkit_download_cancel(download);
                   }),
                   nullptr);
  if (shell.options.automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started",
                     G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer d) {
                       WebKitApplicationInfo* info = webkit_application_info_new();
                       webkit_application_info_set_name(info, "velmorandique");
                       webkit_automation_session_set_application_info(session, info);
                       webkit_application_info_unref(info);
                       // The session gets the view that already exists, so the test drives the
                       // application's own page; d carries the Shell's address through to the
                       // inner callback.
                       g_signal_connect(session, "create-web-view",
                                        G_CALLBACK(+[](WebKitAutomationSession*, gpointer s) -> WebKitWebView* {
                                          return static_cast<Shell*>(s)->view;
                                        }),
                                        d);
                     }),
                     &shell);
  }
  return context;
}

void create_window(Shell& shell) {
  WebKitWebContext* context = make_context(shell);
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  // The channel is built on the content manager before there is a view, because the view takes the
  // manager at construction; attach joins the two below. The dispatcher is looked up at each call
  // and exists by then, since run() makes it before the main loop.
  shell.page_channel = std::make_unique<Channel>(
      manager,
      [&shell](std::string_view name, commands::Arguments arguments, commands::Reply reply) {
        return shell.dispatcher->invoke(name, std::move(arguments), std::move(reply));
      },
      shell.dialog_slot);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  webkit_settings_set_enable_html5_local_storage(settings, TRUE);

  // The context, the content manager and the automation flag can be given only at construction, so
  // they are passed to g_object_new together.
  shell.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                            manager, "settings", settings, "is-controlled-by-automation",
                                            shell.options.automation ? TRUE : FALSE, nullptr));
  // The view holds its own references from here on, so the local ones are released.
  g_object_unref(settings);
  g_object_unref(manager);
  g_object_unref(context);
  shell.page_channel->attach(shell.view);
  // Published only after attach, so that an event from the ports never meets a channel without its
  // view.
  shell.channel.store(shell.page_channel.get());

  GtkWidget* view = GTK_WIDGET(shell.view);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), &shell);
  // Answering null creates no view, so a page's request for a new window comes to nothing.
  g_signal_connect(view, "create", G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*) -> GtkWidget* {
                     return nullptr;
                   }),
                   nullptr);
  // Takes the slot, not shell.dialogs, which may still be empty here: the native dialogs are made
  // further down, once the window exists.
  route_script_dialogs(shell.view, shell.dialog_slot);
  forward_pinch_as_wheel(shell.view);
  forward_file_drops(shell.view, [&shell](std::string_view event, std::string payload) {
    shell.page_channel->emit(event, std::move(payload));
  });
  gtk_widget_set_size_request(view, kMinWidth, kMinHeight);

  shell.window = GTK_WINDOW(gtk_application_window_new(shell.application));
  gtk_widget_set_name(GTK_WIDGET(shell.window), "main");
  gtk_window_set_title(shell.window, kTitle);
  gtk_window_set_default_size(shell.window, kWidth, kHeight);
  GdkGeometry hints{};
  hints.min_width = kMinWidth;
  hints.min_height = kMinHeight;
  gtk_window_set_geometry_hints(shell.window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  if (GdkPixbuf* icon = window_icon()) {
    gtk_window_set_icon(shell.window, icon);
    g_object_unref(icon);
  }
  // The window takes over the view's floating reference, so destroying the window releases the
  // view too.
  gtk_container_add(GTK_CONTAINER(shell.window), view);
  g_signal_connect(shell.window, "delete-event", G_CALLBACK(on_delete), &shell);
  g_signal_connect(shell.window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer d) {
                     auto* s = static_cast<Shell*>(d);
                     // The pointers are cleared before the channel is detached: quit must not
                     // destroy the window twice, and the ports must stop emitting. The channel
                     // object itself stays until the Shell goes.
                     s->window = nullptr;
                     s->channel.store(nullptr);
                     s->page_channel->attach(nullptr);
                   }),
                   &shell);
  // The native dialogs need their parent; the test's queue, when it gave
  // one, was set before.
  if (!shell.dialogs) shell.dialogs = native_dialogs(shell.window);
  // Loading comes after the channel, the policy handler and the dialogs are in place, because the
  // page may use them as soon as it runs.
  webkit_web_view_load_uri(shell.view, std::string(kPageUri).c_str());
  gtk_widget_show_all(GTK_WIDGET(shell.window));
}

void on_activate(GtkApplication*, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  // A second start arrives here as another activation of the first instance and only raises its
  // window.
  if (shell->window != nullptr) {
    gtk_window_present(shell->window);
    return;
  }
  // view is never reset, so it still tells that a window once existed. After closing it may no
  // longer point to a live object, and it is only compared with null.
  if (shell->view != nullptr) return;  // the window was closed: the application is ending
  create_window(*shell);
  // The page's first invokes are handled only after this returns, so every
  // command finds the engine, or the reason it is missing, in place.
  commands::setup_app(shell->state, {shell->resources, shell->program, shell->data}, shell->engine);
}

// One instance per user: a second start shows the first one's window. Without
// a session bus to tell, or under automation, the instance stands alone.
GtkApplication* make_application(bool automation) {
  if (!automation) {
    GtkApplication* application = gtk_application_new(kApplicationId, G_APPLICATION_DEFAULT_FLAGS);
    // Registration also succeeds when another instance already owns the name; this one is then
    // remote, and running it passes the activation on.
    if (g_application_register(G_APPLICATION(application), nullptr, nullptr)) return application;
    g_object_unref(application);
  }
  return gtk_application_new(kApplicationId, G_APPLICATION_NON_UNIQUE);
}

}  // namespace

int run(int argc, char** argv) {
  Shell shell;
  shell.options = parse_options(argc, argv);
  // The check is made here because GTK's plain initialisation would end the process itself,
  // without this message and exit status.
  if (!gtk_init_check(nullptr, nullptr)) fail_to_start("aucun écran n'est disponible (DISPLAY ou WAYLAND_DISPLAY)");

  commands::Settings settings;
  if (shell.options.automation) {
    // Its own instance with folders of its own, removed at the end.
    gchar* folder = g_dir_make_tmp("velmorandique-automation-XXXXXX", nullptr);
    if (folder == nullptr) fail_to_start("dossier temporaire impossible à créer");
    shell.private_folder = fs::path(folder);
    g_free(folder);
    shell.data = *shell.private_folder / "data";
    // The test gives the dialogs' answers; without them the native ones show.
    if (const auto answers = environment_path("VQ_DIALOG_ANSWERS")) {
      // Set before activation, so create_window finds dialogs present and doesn't make native
      // ones. Without a log variable the second argument is nullopt.
      shell.dialogs = scripted_dialogs(answers, environment_path("VQ_DIALOG_LOG"));
    }
    // The test's own update server and link opener. curl still checks the
    // server's certificate, against the authorities it is given
    // (CURL_CA_BUNDLE).
    if (const char* host = g_getenv("VQ_UPDATE_HOST"); host != nullptr && *host != '\0') settings.update_host = host;
    if (const auto opener = environment_path("VQ_LINK_OPENER")) settings.opener = *opener;
  } else {
    shell.data = data_folder();
  }
  // The settings are moved away here, so every override must be read before this line.
  shell.dispatcher = std::make_unique<commands::Dispatcher>(shell.state, shell.ports, std::move(settings));

  shell.application = make_application(shell.options.automation);
  g_signal_connect(shell.application, "activate", G_CALLBACK(on_activate), &shell);
  GActionEntry actions[] = {{"quit", +[](GSimpleAction*, GVariant*, gpointer d) { quit(*static_cast<Shell*>(d)); },
                             nullptr, nullptr, nullptr, {}}};
  g_action_map_add_action_entries(G_ACTION_MAP(shell.application), actions, 1, &shell);
  const char* const quit_keys[] = {"<Control>q", nullptr};
  // The prefix "app." refers to actions added to the application itself, here the "quit" entry
  // above.
  gtk_application_set_accels_for_action(shell.application, "app.quit", quit_keys);

  char* program_name = argv[0];
  // GTK gets the program's name alone: the options are already read, and it would reject
  // --automation as unknown.
  const int status = g_application_run(G_APPLICATION(shell.application), 1, &program_name);

  // The window is gone; what the commands accepted ends before the process.
  shell.dispatcher.reset();
  g_object_unref(shell.application);
  if (shell.private_folder) {
    std::error_code ignored;
    // Runs after the dispatcher is gone, so no command is still writing into the folder. The
    // error_code form doesn't throw, and a failed removal leaves the exit status as it was.
    fs::remove_all(*shell.private_folder, ignored);
  }
  return status;
}

}  // namespace vq::shell
