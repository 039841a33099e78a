// A second web view sharing the page's channel, showing a page of another
// origin: it gets no `vq` object, and what it posts to the channel's handler
// runs nothing, while the page of app://localhost is heard. Needs a display
// (run by second_view_test.py under a virtual one).
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <string>

#include "asset_scheme.h"
#include "channel.h"
#include "dialogs.h"

namespace vq::shell {
namespace {

// Runs the main loop until `done` holds or 30 seconds have passed.
template <typename Done>
bool spin_until(Done done) {
  const gint64 deadline = g_get_monotonic_time() + 30 * G_USEC_PER_SEC;
  while (!done() && g_get_monotonic_time() < deadline) {
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  }
  return done();
}

std::string title_of(WebKitWebView* view) {
  const char* title = webkit_web_view_get_title(view);
  return title != nullptr ? title : "";
}

TEST(SecondView, AnotherOriginSharingTheChannelRunsNothing) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  register_asset_scheme(context);
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  std::atomic<int> invoked{0};
  auto dialogs = scripted_dialogs(std::nullopt, std::nullopt);
  Channel channel(
      manager,
      [&invoked](std::string_view, commands::Arguments, commands::Reply reply) {
        ++invoked;
        reply(std::string("[]"));
        return true;
      },
      *dialogs);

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
  channel.attach(ours);

  webkit_web_view_load_uri(ours, std::string(kPageUri).c_str());
  ASSERT_TRUE(spin_until([&] { return !webkit_web_view_is_loading(ours) && title_of(ours) == "Velmorandique"; }));

  // While our page shows, the other origin posts as best it can.
  webkit_web_view_load_html(other,
                            "<html><body><script>"
                            "const h = window.webkit && window.webkit.messageHandlers.vq;"
                            "const seen = typeof window.vq;"
                            "Promise.allSettled([h.postMessage({kind: 'invoke', name: 'profils', args: {}}),"
                            "  h.postMessage({token: '', kind: 'invoke', name: 'profils', args: {}})])"
                            "  .then((r) => { document.title = seen + ' ' + r.map((x) => x.status).join(' '); });"
                            "</script></body></html>",
                            "https://example.org/");
  ASSERT_TRUE(spin_until([&] { return !title_of(other).empty(); }));
  EXPECT_EQ(title_of(other), "undefined rejected rejected");
  EXPECT_EQ(invoked.load(), 0);

  // Our own page is heard through the same handler.
  webkit_web_view_evaluate_javascript(ours,
                                      "vq.invoke('profils').then((v) => { document.title = 'ok ' + v.length; })",
                                      -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(spin_until([&] { return title_of(ours) == "ok 0"; })) << title_of(ours);
  EXPECT_EQ(invoked.load(), 1);

  channel.attach(nullptr);
  gtk_widget_destroy(window);
  g_object_unref(manager);
  g_object_unref(context);
}

}  // namespace
}  // namespace vq::shell
