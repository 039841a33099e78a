/*
 * Shows the dialogs the page asks for, either as GTK windows or from scripted answers. Both
 * implementations take the same request and pass their result through the same rules, so the page
 * receives the same shape from either. Answers arrive through the callback from the main loop,
 * after show has returned. The script-dialog handler turns the page's alert and confirm into such
 * requests, and the label function serves both the real buttons and the log.
 */
#include "dialogs.h"

#include <fstream>
#include <sstream>

namespace vq::shell {
namespace {

using nlohmann::json;

// An option of the wrong type is treated as absent, so callers fall back to their default.
std::optional<std::string> text_option(const json& options, const char* key) {
  const auto found = options.find(key);
  if (found == options.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// Only a JSON true counts; the string "true" or the number 1 gives false.
bool flag_option(const json& options, const char* key) {
  const auto found = options.find(key);
  return found != options.end() && found->is_boolean() && found->get<bool>();
}

json filters_of(const json& options) {
  const auto found = options.find("filters");
  return found != options.end() && found->is_array() ? *found : json::array();
}

json null_or(const std::optional<std::string>& text) { return text ? json(*text) : json(nullptr); }

// The answer an open dialog gives the page: a list when several files may
// be chosen, one path otherwise, null when nothing was.
json open_answer(const json& chosen, bool multiple) {
  if (chosen.is_null()) return nullptr;
  if (multiple) return chosen.is_array() ? chosen : json::array({chosen});
  if (chosen.is_array()) return chosen.empty() ? json(nullptr) : chosen.front();
  return chosen;
}

// Brings any result, native or scripted, to the type the page expects: a save gives a string or
// null, a question a boolean, a message always null. A scripted "yes" for a question thus counts
// as false.
json answer_for(const DialogRequest& request, const json& given) {
  if (request.dialog == "open") return open_answer(given, flag_option(request.options, "multiple"));
  if (request.dialog == "save") return given.is_string() ? given : json(nullptr);
  if (request.dialog == "ask") return given.is_boolean() && given.get<bool>();
  return nullptr;
}

// A glob that matches the extension whatever its case ("*.[pP][dD][fF]").
std::string extension_pattern(const std::string& extension) {
  std::string pattern = "*.";
  for (const char c : extension) {
    const char lower = static_cast<char>(g_ascii_tolower(c));
    const char upper = static_cast<char>(g_ascii_toupper(c));
    if (lower == upper) {
      // Characters without case are added as they are, so "mp3" gives "*.[mM][pP]3". Glob signs go
      // inside brackets to match themselves: '*' becomes "[*]".
      if (c == '[' || c == ']' || c == '*' || c == '?') pattern += '[';
      pattern += c;
      if (c == '[' || c == ']' || c == '*' || c == '?') pattern += ']';
    } else {
      pattern += '[';
      pattern += lower;
      pattern += upper;
      pattern += ']';
    }
  }
  return pattern;
}

class NativeDialogs : public Dialogs {
 public:
  explicit NativeDialogs(GtkWindow* parent) : parent_(parent) {}

  void show(const DialogRequest& request, DialogDone done) override {
    if (request.dialog == "open" || request.dialog == "save") {
      show_chooser(request, std::move(done));
    } else {
      show_message(request, std::move(done));
    }
  }

 private:
  // Holds the request and callback past the return of show, since the caller's request may be gone
  // by then. The response handler takes ownership and frees it.
  struct Pending {
    DialogRequest request;
    DialogDone done;
  };

  void show_chooser(const DialogRequest& request, DialogDone done) {
    const json& options = request.options;
    const bool save = request.dialog == "save";
    // A save ignores "directory", and below it ignores "multiple" as well.
    const bool directory = !save && flag_option(options, "directory");
    const GtkFileChooserAction action = save        ? GTK_FILE_CHOOSER_ACTION_SAVE
                                        : directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                    : GTK_FILE_CHOOSER_ACTION_OPEN;
    const std::string title = text_option(options, "title").value_or(save ? "Enregistrer" : "Ouvrir");
    GtkFileChooserNative* chooser =
        gtk_file_chooser_native_new(title.c_str(), parent_, action, save ? "_Enregistrer" : "_Ouvrir", "_Annuler");
    GtkFileChooser* files = GTK_FILE_CHOOSER(chooser);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    gtk_file_chooser_set_local_only(files, TRUE);
    if (!save) gtk_file_chooser_set_select_multiple(files, flag_option(options, "multiple"));
    if (save) gtk_file_chooser_set_do_overwrite_confirmation(files, TRUE);
    for (const json& filter : filters_of(options)) {
      if (!filter.is_object()) continue;
      GtkFileFilter* f = gtk_file_filter_new();
      gtk_file_filter_set_name(f, text_option(filter, "name").value_or("").c_str());
      const auto extensions = filter.find("extensions");
      if (extensions != filter.end() && extensions->is_array()) {
        for (const json& e : *extensions) {
          if (e.is_string()) gtk_file_filter_add_pattern(f, extension_pattern(e.get<std::string>()).c_str());
        }
      }
      // The chooser takes over the new filter's floating reference, so there is nothing to
      // release.
      gtk_file_chooser_add_filter(files, f);
    }
    if (const auto path = text_option(options, "defaultPath")) {
      // An existing folder is simply opened. For a save, "/docs/plan.pdf" opens "/docs" and
      // proposes "plan.pdf"; if "/docs" does not exist the name is still proposed. A bare
      // "plan.pdf" has the directory ".", the current folder. When opening, the path selects the
      // file itself.
      if (g_file_test(path->c_str(), G_FILE_TEST_IS_DIR)) {
        gtk_file_chooser_set_current_folder(files, path->c_str());
      } else if (save) {
        gchar* folder = g_path_get_dirname(path->c_str());
        gchar* name = g_path_get_basename(path->c_str());
        if (g_file_test(folder, G_FILE_TEST_IS_DIR)) gtk_file_chooser_set_current_folder(files, folder);
        gtk_file_chooser_set_current_name(files, name);
        g_free(folder);
        g_free(name);
      } else {
        gtk_file_chooser_set_filename(files, path->c_str());
      }
    }
    auto* pending = new Pending{request, std::move(done)};
    g_signal_connect(chooser, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, gpointer data) {
                       std::unique_ptr<Pending> p(static_cast<Pending*>(data));
                       json chosen = nullptr;
                       // Any other response, such as cancelling or closing the window, leaves
                       // null.
                       if (response == GTK_RESPONSE_ACCEPT) {
                         chosen = json::array();
                         GSList* names = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
                         for (GSList* n = names; n != nullptr; n = n->next) {
                           chosen.push_back(static_cast<const char*>(n->data));
                         }
                         g_slist_free_full(names, g_free);
                       }
                       // GTK returns a list even for one file, while answer_for wants a string for
                       // a save, so the first name is unwrapped. For an open the list goes through
                       // whole and open_answer decides.
                       json answer = answer_for(p->request, p->request.dialog == "save" && chosen.is_array() &&
                                                                   !chosen.empty()
                                                               ? chosen.front()
                                                               : chosen);
                       p->done(std::move(answer));
                       // A native chooser belongs to its creator, so the reference from its
                       // creation is released here, once the names have been read.
                       g_object_unref(dialog);
                     }),
                     pending);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
  }

  void show_message(const DialogRequest& request, DialogDone done) {
    const json& options = request.options;
    const std::string kind = text_option(options, "kind").value_or("");
    const bool ask = request.dialog == "ask";
    GtkMessageType type = ask ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO;
    // A given kind takes precedence, so a question marked "warning" shows the warning icon but
    // keeps its two buttons.
    if (kind == "warning") type = GTK_MESSAGE_WARNING;
    if (kind == "error") type = GTK_MESSAGE_ERROR;
    // The text is passed through "%s" so that a percent sign in it is not read as a format.
    GtkWidget* dialog =
        gtk_message_dialog_new(parent_, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                               type, GTK_BUTTONS_NONE, "%s", request.text.value_or("").c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), text_option(options, "title").value_or("Velmorandique").c_str());
    const json labels = dialog_labels(request);
    // Labels come OK first, but buttons are added cancel first, which puts OK last. Only a
    // question has a second label, so labels[1] must stay behind this test.
    if (ask) gtk_dialog_add_button(GTK_DIALOG(dialog), labels[1].get<std::string>().c_str(), GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(dialog), labels[0].get<std::string>().c_str(), GTK_RESPONSE_OK);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    auto* pending = new Pending{request, std::move(done)};
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
                       std::unique_ptr<Pending> p(static_cast<Pending*>(data));
                       // Closing the window gives another response code and so counts as no.
                       const bool yes = response == GTK_RESPONSE_OK;
                       // The window goes before the callback runs, so whatever the answer sets off
                       // does not find it still open. The pending data is separate and remains
                       // valid.
                       gtk_widget_destroy(GTK_WIDGET(d));
                       p->done(p->request.dialog == "ask" ? json(yes) : json(nullptr));
                     }),
                     pending);
    gtk_widget_show(dialog);
  }

  GtkWindow* parent_;
};

class ScriptedDialogs : public Dialogs {
 public:
  ScriptedDialogs(std::optional<std::filesystem::path> answers, std::optional<std::filesystem::path> log)
      : answers_(std::move(answers)), log_(std::move(log)) {}

  void show(const DialogRequest& request, DialogDone done) override {
    // Used when there is no answers file, no line left, or a line that is not JSON, a blank one
    // included: a question is declined and the others give null.
    json given = request.dialog == "ask" ? json(false) : json(nullptr);
    // The count rises for every dialog of any kind, even one without a line, so a message uses up
    // a line although its answer is always null.
    if (const auto line = answer_line(shown_++)) {
      json parsed = json::parse(*line, nullptr, false);
      if (!parsed.is_discarded()) given = std::move(parsed);
    }
    json answer = answer_for(request, given);
    if (log_) {
      // The stream closes at the end of this block, so the line is written out before the page
      // gets its answer and a reader can rely on finding it.
      std::ofstream out(*log_, std::ios::app | std::ios::binary);
      out << dialog_log_line(request, answer) << '\n';
    }
    // Answered from the main loop, as a native dialog would be: never
    // inside the caller's own handler.
    auto* pending = new std::pair<DialogDone, json>(std::move(done), std::move(answer));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        +[](gpointer data) -> gboolean {
          std::unique_ptr<std::pair<DialogDone, json>> p(static_cast<std::pair<DialogDone, json>*>(data));
          p->first(std::move(p->second));
          return G_SOURCE_REMOVE;
        },
        pending, nullptr);
  }

 private:
  std::optional<std::string> answer_line(std::size_t index) const {
    if (!answers_) return std::nullopt;
    // Reading from the start each time lets lines be added while the program runs, as long as
    // earlier ones keep their place. Index 0 is the first line.
    std::ifstream in(*answers_, std::ios::binary);
    std::string line;
    for (std::size_t i = 0; std::getline(in, line); ++i) {
      if (i == index) return line;
    }
    return std::nullopt;
  }

  std::optional<std::filesystem::path> answers_;
  std::optional<std::filesystem::path> log_;
  std::size_t shown_ = 0;
};

gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
  const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
  // FALSE leaves the other kinds, such as prompts, to WebKit's own handling.
  if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM) return FALSE;
  DialogRequest request;
  request.dialog = type == WEBKIT_SCRIPT_DIALOG_ALERT ? "message" : "ask";
  request.text = webkit_script_dialog_get_message(dialog);
  // Each inner pair of strings becomes a key and its value, so this builds an object and not a
  // list.
  request.options = {{"title", "Velmorandique"}, {"okLabel", "OK"}};
  if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM) request.options["cancelLabel"] = "Annuler";
  // The reference keeps the dialog valid after this handler returns. The page's script stays
  // blocked until the callback closes it, so the callback has to run for every request, and the
  // confirmed value must be set before closing.
  webkit_script_dialog_ref(dialog);
  static_cast<Dialogs*>(data)->show(request, [dialog, type](json answer) {
    if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM) {
      webkit_script_dialog_confirm_set_confirmed(dialog, answer.is_boolean() && answer.get<bool>());
    }
    webkit_script_dialog_close(dialog);
    webkit_script_dialog_unref(dialog);
  });
  return TRUE;
}

}  // namespace

Dialogs::~Dialogs() = default;

json dialog_labels(const DialogRequest& request) {
  const json& options = request.options;
  if (request.dialog == "message") return json::array({text_option(options, "okLabel").value_or("OK")});
  if (request.dialog == "ask") {
    return json::array(
        {text_option(options, "okLabel").value_or("Oui"), text_option(options, "cancelLabel").value_or("Non")});
  }
  return json::array();
}

// The ordered type keeps the keys in the order written here, where plain json would sort them.
// Without indentation, and with line breaks in strings escaped, the result stays on one line.
std::string dialog_log_line(const DialogRequest& request, const json& answer) {
  const json& options = request.options;
  nlohmann::ordered_json line;
  line["dialog"] = request.dialog;
  line["title"] = null_or(text_option(options, "title"));
  line["text"] = null_or(request.text);
  line["kind"] = null_or(text_option(options, "kind"));
  line["labels"] = dialog_labels(request);
  // Both flags are false for anything but an open dialog, whatever the options say, which matches
  // how the native chooser treats a save.
  line["multiple"] = request.dialog == "open" && flag_option(options, "multiple");
  line["directory"] = request.dialog == "open" && flag_option(options, "directory");
  line["defaultPath"] = null_or(text_option(options, "defaultPath"));
  line["filters"] = filters_of(options);
  line["answer"] = answer;
  // A path with invalid UTF-8 gets replacement characters instead of making the dump throw.
  return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void route_script_dialogs(WebKitWebView* view, Dialogs& dialogs) {
  // The signal keeps only the address of the dialogs and takes no ownership.
  g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), &dialogs);
}

std::unique_ptr<Dialogs> native_dialogs(GtkWindow* parent) { return std::make_unique<NativeDialogs>(parent); }

std::unique_ptr<Dialogs> scripted_dialogs(std::optional<std::filesystem::path> answers,
                                          std::optional<std::filesystem::path> log) {
  return std::make_unique<ScriptedDialogs>(std::move(answers), std::move(log));
}

}  // namespace vq::shell
