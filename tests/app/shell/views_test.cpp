// Views of the shell's own making under a display (run by
// views_test.py under a virtual one): a second web view sharing the
// page's channel, showing a page of another origin, gets no `vq` object and
// what it posts runs nothing, while the page of app://localhost is heard;
// a touchpad's pinch reaches the page as Ctrl+wheel; the page's alert and
// confirm become our dialogs; files dropped from another window reach the
// page as their paths.
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "asset_scheme.h"
#include "channel.h"
#include "dialogs.h"
#include "drop_target.h"
#include "pinch.h"

namespace vq::shell {
namespace {

// Runs the main loop until `done` holds or the time (milliseconds) has passed.
template <typename Done>
bool spin_until(Done done, gint64 limit = 30000) {
  // Monotonic time counts microseconds, so the limit is multiplied by 1000: 200 milliseconds
  // become 200000.
  const gint64 deadline = g_get_monotonic_time() + limit * 1000;
  while (!done() && g_get_monotonic_time() < deadline) {
    // The iteration does not block, because a blocking one could wait for an event past the
    // deadline. The one-millisecond sleep is taken only when nothing was dispatched, which keeps
    // the loop from using a whole core while idle.
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  }
  // Asked once more after the loop, so a condition met by the very last iteration still counts.
  // Callers that pass a condition that is always false use the function as a pause during which
  // GTK keeps running, and ignore the result.
  return done();
}

std::string title_of(WebKitWebView* view) {
  // WebKit returns null while the page has no title, and a std::string must not be built from
  // null; the empty string stands for "no title yet".
  const char* title = webkit_web_view_get_title(view);
  return title != nullptr ? title : "";
}

TEST(SecondView, AnotherOriginSharingTheChannelRunsNothing) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  register_asset_scheme(context);
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  // The names invoked (the page may invoke commands of its own at load).
  std::vector<std::string> invoked;
  auto dialogs = scripted_dialogs(std::nullopt, std::nullopt);
  Channel channel(
      manager,
      [&invoked](std::string_view name, commands::Arguments, commands::Reply reply) {
        // The name arrives as a view, so it is stored as a string of its own, which stays valid
        // after the handler returns.
        invoked.emplace_back(name);
        // Every command is answered at once with an empty JSON array; this is where the length 0
        // in the title "ok 0" comes from further down.
        reply(std::string("[]"));
        return true;
      },
      *dialogs);
  const auto count = [&invoked](const char* name) { return std::count(invoked.begin(), invoked.end(), name); };

  // Both views are built on the same content manager, and script message handlers belong to the
  // manager. That is how the second view can reach the handler at all, and what makes the refusal
  // below worth testing.
  auto* ours = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", manager, nullptr));
  auto* other = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", manager, nullptr));
  GtkWidget* window = gtk_offscreen_window_new();
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(ours), TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(other), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window), box);
  gtk_widget_set_size_request(window, 400, 400);
  gtk_widget_show_all(window);
  // Only our view is attached, and before its page loads, so the channel knows which view to hear
  // by the time the page's scripts start.
  channel.attach(ours);

  webkit_web_view_load_uri(ours, std::string(kPageUri).c_str());
  // Both conditions are needed: the title can be set before loading has ended, and a view that has
  // not begun loading also reports that it is not loading.
  ASSERT_TRUE(spin_until([&] { return !webkit_web_view_is_loading(ours) && title_of(ours) == "Velmorandique"; }));

  // While our page shows, the other origin posts as best it can.
  webkit_web_view_load_html(other,
                            "<html><body><script>"
                            "const h = window.webkit && window.webkit.messageHandlers.vq;"
                            "const seen = typeof window.vq;"
                            "Promise.allSettled([h.postMessage({kind: 'invoke', name: 'lancer_lot', args: {}}),"
                            "  h.postMessage({token: '', kind: 'invoke', name: 'lancer_lot', args: {}}),"
                            "  h.postMessage({token: 5, kind: 7, name: 'lancer_lot'}), h.postMessage([1])])"
                            "  .then((r) => { document.title = seen + ' ' + r.map((x) => x.status).join(' '); });"
                            "</script></body></html>",
                            "https://example.org/");
  // The HTML has no title of its own, so the first non-empty title is the one set once all the
  // posts have settled. allSettled waits for rejected promises too, so each post contributes its
  // status instead of the first refusal ending the chain.
  ASSERT_TRUE(spin_until([&] { return !title_of(other).empty(); }));
  // The first word is the type of window.vq, then comes one status per post: no token, an empty
  // token, a token and kind of the wrong type, and an array instead of an object.
  EXPECT_EQ(title_of(other), "undefined rejected rejected rejected rejected");
  // The refusals seen by the page are not enough; the command must not have reached the handler
  // either.
  EXPECT_EQ(count("lancer_lot"), 0);

  // Our own page is heard through the same handler.
  webkit_web_view_evaluate_javascript(ours,
                                      "vq.invoke('fermer_table').then((v) => { document.title = 'ok ' + v.length; })",
                                      -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(spin_until([&] { return title_of(ours) == "ok 0"; })) << title_of(ours);
  EXPECT_EQ(count("fermer_table"), 1);

  // Detaching comes first, because destroying the window destroys both views and the channel must
  // not stay attached to one that is gone.
  channel.attach(nullptr);
  gtk_widget_destroy(window);
  g_object_unref(manager);
  g_object_unref(context);
}

// GTK reports a pinch only where the system gives it one (Wayland, or X11
// with gesture events); the events here are made by hand.
TEST(Pinch, ReachesThePageAsCtrlWheel) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  register_asset_scheme(context);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
  forward_pinch_as_wheel(view);
  GtkWidget* window = gtk_offscreen_window_new();
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_set_size_request(window, 400, 400);
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(view, std::string(kPageUri).c_str());
  ASSERT_TRUE(spin_until([&] { return !webkit_web_view_is_loading(view) && title_of(view) == "Velmorandique"; }));
  webkit_web_view_evaluate_javascript(
      view,
      "window.wheels = []; addEventListener('wheel', (e) => { wheels.push((e.ctrlKey ? 'ctrl ' : '') +"
      " Math.round(e.deltaY)); document.title = wheels.join(', '); });",
      -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  // The script is sent without a completion callback, so the main loop runs for 200 milliseconds
  // to let the wheel listener be installed before the first event is made.
  spin_until([] { return false; }, 200);

  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  // The scale is relative to the start of the gesture, so a step is the difference from the
  // previous scale. From 1.0 to 1.2 is +0.2, expected as a wheel of -20; from 1.2 to 1.1 is -0.1,
  // expected as 10. The begin and end phases add no entry to the expected title.
  for (const auto& [phase, scale] : {std::pair{GDK_TOUCHPAD_GESTURE_PHASE_BEGIN, 1.0},
                                     std::pair{GDK_TOUCHPAD_GESTURE_PHASE_UPDATE, 1.2},
                                     std::pair{GDK_TOUCHPAD_GESTURE_PHASE_UPDATE, 1.1},
                                     std::pair{GDK_TOUCHPAD_GESTURE_PHASE_END, 1.1}}) {
    GdkEvent* event = gdk_event_new(GDK_TOUCHPAD_PINCH);
    // The event releases its window when it is freed, so it needs a reference of its own; without
    // it gdk_event_free would drop the reference held by the view.
    event->touchpad_pinch.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(view))));
    event->touchpad_pinch.phase = static_cast<gint8>(phase);
    event->touchpad_pinch.scale = scale;
    event->touchpad_pinch.n_fingers = 2;
    event->touchpad_pinch.x = 100;
    event->touchpad_pinch.y = 100;
    // An event made by hand has no device until one is set, unlike those GDK builds from the
    // system's input.
    gdk_event_set_device(event, gdk_seat_get_pointer(seat));
    // Handed straight to the view, without passing through the display server, so the test does
    // not depend on the system supporting pinch gestures.
    gtk_widget_event(GTK_WIDGET(view), event);
    gdk_event_free(event);
  }
  // The listener rewrites the title with the whole list at each wheel event, so this title proves
  // the values, their order and the Ctrl flag together.
  ASSERT_TRUE(spin_until([&] { return title_of(view) == "ctrl -20, ctrl 10"; })) << title_of(view);
  EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(view), 1.0) << "the view's own zoom never acts";

  gtk_widget_destroy(window);
  g_object_unref(context);
}

TEST(ScriptDialogs, AlertAndConfirmBecomeOurDialogs) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
  gchar* folder = g_dir_make_tmp("vq-dialogs-XXXXXX", nullptr);
  ASSERT_NE(folder, nullptr);
  const std::string answers = std::string(folder) + "/answers", log = std::string(folder) + "/log";
  // One JSON answer per line, used in the order the dialogs appear: null for the alert, which
  // returns nothing, and true for the confirm.
  g_file_set_contents(answers.c_str(), "null\ntrue\n", -1, nullptr);
  auto dialogs = scripted_dialogs(answers, log);
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  register_asset_scheme(context);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
  route_script_dialogs(view, *dialogs);
  GtkWidget* window = gtk_offscreen_window_new();
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(view, std::string(kPageUri).c_str());
  ASSERT_TRUE(spin_until([&] { return !webkit_web_view_is_loading(view) && title_of(view) == "Velmorandique"; }));
  // Alert and confirm each hold the script until they are answered, so the dialogs come in a fixed
  // order and the title is set only after both. "confirm true" shows that the second answer
  // travelled back into the page.
  webkit_web_view_evaluate_javascript(view, "alert('Fait.'); document.title = 'confirm ' + confirm('Sûr ?');", -1,
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(spin_until([&] { return title_of(view) == "confirm true"; })) << title_of(view);
  gchar* written = nullptr;
  ASSERT_TRUE(g_file_get_contents(log.c_str(), &written, nullptr, nullptr));
  // The whole log is compared, so an additional dialog would fail too. An alert carries the single
  // label OK and a confirm carries OK and Annuler, not the Oui and Non that a plain "ask" gets by
  // default.
  EXPECT_EQ(std::string(written),
            R"({"dialog":"message","title":"Velmorandique","text":"Fait.","kind":null,"labels":["OK"],)"
            R"("multiple":false,"directory":false,"defaultPath":null,"filters":[],"answer":null})"
            "\n"
            R"({"dialog":"ask","title":"Velmorandique","text":"Sûr ?","kind":null,"labels":["OK","Annuler"],)"
            R"("multiple":false,"directory":false,"defaultPath":null,"filters":[],"answer":true})"
            "\n");
  g_free(written);
  gtk_widget_destroy(window);
  g_object_unref(context);
  // Both files go before the folder, since g_rmdir removes only an empty directory.
  g_unlink(answers.c_str());
  g_unlink(log.c_str());
  g_rmdir(folder);
  g_free(folder);
}

// A drag from another window, made with the pointer as a person would.
TEST(Drops, FilesDroppedFromOutsideReachThePageAndNeverNavigate) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  register_asset_scheme(context);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
  std::vector<std::pair<std::string, std::string>> events;
  // Events are recorded with their payloads in order of arrival, in place of being sent to the
  // page; the two drags below are judged on this list.
  forward_file_drops(view, [&events](std::string_view event, std::string payload) {
    events.emplace_back(event, std::move(payload));
  });
  GtkWidget* target = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_container_add(GTK_CONTAINER(target), GTK_WIDGET(view));
  gtk_window_set_default_size(GTK_WINDOW(target), 400, 400);
  // The pointer moves below use screen coordinates, so the windows must not overlap: the source
  // covers x from 0 to 200 and the target from 300 to 700. A point at 100,100 is then on the
  // source and 500,200 on the view.
  gtk_window_move(GTK_WINDOW(target), 300, 0);

  GtkWidget* source = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* handle = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(source), handle);
  gtk_window_set_default_size(GTK_WINDOW(source), 200, 200);
  gtk_window_move(GTK_WINDOW(source), 0, 0);
  // The source starts with no targets, and the URI list types are added by the next call.
  gtk_drag_source_set(handle, GDK_BUTTON1_MASK, nullptr, 0, GDK_ACTION_COPY);
  gtk_drag_source_add_uri_targets(handle);
  g_signal_connect(handle, "drag-data-get",
                   G_CALLBACK(+[](GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint) {
                     static constexpr char kList[] =
                         "file:///tmp/Mon%20dossier/a.pdf\r\nfile:///tmp/b.pdf\r\nhttps://example.org/c.pdf\r\n";
                     // The length leaves out the literal's closing zero byte, which is not part of
                     // the URI list; 8 is the number of bits in a unit. The https entry is there
                     // to be left out of the paths.
                     gtk_selection_data_set(data, gtk_selection_data_get_target(data), 8,
                                            reinterpret_cast<const guchar*>(kList), sizeof kList - 1);
                   }),
                   nullptr);
  gtk_widget_show_all(target);
  gtk_widget_show_all(source);
  webkit_web_view_load_uri(view, std::string(kPageUri).c_str());
  ASSERT_TRUE(spin_until([&] { return !webkit_web_view_is_loading(view) && title_of(view) == "Velmorandique"; }));

  const auto drag = [&](std::vector<const char*> moves, const char* last_event) {
    // The button goes down at 100,100 and the pointer then moves 30 pixels each way while still
    // over the source, enough for GTK to take it as a drag and not a click. The pauses give both
    // windows time to handle each step.
    std::vector<const char*> argv{"xdotool", "mousemove", "100", "100", "mousedown", "1", "sleep", "0.3",
                                  "mousemove", "130", "130", "sleep", "0.3"};
    argv.insert(argv.end(), moves.begin(), moves.end());
    // The null closes the argument list, as the spawn call requires. The wait before the release
    // lets the last move be handled while the button is still down.
    argv.insert(argv.end(), {"sleep", "0.5", "mouseup", "1", nullptr});
    GError* error = nullptr;
    // Started without waiting, because this process is both the source and the target of the drag:
    // blocking on xdotool would stop the main loop that has to answer it.
    EXPECT_TRUE(g_spawn_async(nullptr, const_cast<char**>(argv.data()), nullptr, G_SPAWN_SEARCH_PATH, nullptr,
                              nullptr, nullptr, &error))
        << (error != nullptr ? error->message : "");
    EXPECT_TRUE(spin_until([&] { return !events.empty() && events.back().first == last_event; }))
        << events.size() << " events";
    // Runs on for 300 milliseconds after the awaited event, so that a surplus event would still
    // land in the list and break the comparison.
    spin_until([] { return false; }, 300);
  };
  // Dropped on the view.
  drag({"mousemove", "400", "150", "sleep", "0.3", "mousemove", "500", "200"}, "drag-drop");
  const std::vector<std::pair<std::string, std::string>> expected{
      {"drag-enter", R"({"paths":[]})"}, {"drag-drop", R"({"paths":["/tmp/Mon dossier/a.pdf","/tmp/b.pdf"]})"}};
  // The paths are empty on entering and arrive only with the drop. GTK signals a leave just before
  // a drop as well, and the expected list shows that it must not be reported as drag-leave.
  EXPECT_EQ(events, expected);
  // Emptied so that the second drag is compared on its own events alone; the pause after it lets
  // the first drag finish before the pointer is pressed again.
  events.clear();
  spin_until([] { return false; }, 1000);
  // Over the view and back out, released over the source: the files left.
  drag({"mousemove", "400", "150", "sleep", "0.3", "mousemove", "500", "200", "sleep", "0.3", "mousemove", "100",
        "100"},
       "drag-leave");
  const std::vector<std::pair<std::string, std::string>> left{{"drag-enter", R"({"paths":[]})"},
                                                              {"drag-leave", "{}"}};
  EXPECT_EQ(events, left);
  // Left alone, a web view may open a file dropped on it; the address being unchanged after both
  // drags shows that neither one navigated.
  EXPECT_STREQ(webkit_web_view_get_uri(view), "app://localhost/index.html");

  gtk_widget_destroy(source);
  gtk_widget_destroy(target);
  g_object_unref(context);
}

}  // namespace
}  // namespace vq::shell
