/*
 * Four GTK drag signals share one heap-allocated state. Motion announces outside files once, leave
 * arms a short timer, drop asks for the URI list, and the received data goes to the sink as paths.
 * A handler that returns TRUE or stops the emission keeps the signal from the view's own handling,
 * while other drags fall through to it.
 */
#include "drop_target.h"

#include <gtk/gtk.h>

#include "drops.h"

namespace vq::shell {
namespace {

struct DropState {
  EventSink sink;
  bool dragging = false;  // files from outside are over the view
  // Set from the drop until its data arrives; meanwhile leave_later keeps quiet.
  bool dropping = false;  // they were dropped; their list is on its way
  guint leave_timer = 0;
};

bool is_file_drag(GtkWidget* widget, GdkDragContext* context) {
  // GTK names a source widget only for drags begun in this process, so a drag from another program
  // gives null here and goes on to the URI test.
  if (gtk_drag_get_source_widget(context) == widget) return false;  // a drag inside the page
  GtkTargetList* uris = gtk_target_list_new(nullptr, 0);
  gtk_target_list_add_uri_targets(uris, 0);
  const bool has_uris = gtk_drag_dest_find_target(widget, context, uris) != GDK_NONE;
  gtk_target_list_unref(uris);
  return has_uris;
}

gboolean on_motion(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer data) {
  auto* state = static_cast<DropState*>(data);
  if (!is_file_drag(widget, context)) return FALSE;
  // Each motion needs its own answer to the source, so this stays outside the test below, which
  // lets the page hear of the entry only once.
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  if (!state->dragging) {
    state->dragging = true;
    state->sink("drag-enter", "{\"paths\":[]}");
  }
  return TRUE;
}

gboolean leave_later(gpointer data) {
  auto* state = static_cast<DropState*>(data);
  // Returning G_SOURCE_REMOVE ends this source. Clearing the id first lets on_leave arm a new
  // timer and keeps forget from removing a dead one.
  state->leave_timer = 0;
  if (state->dragging && !state->dropping) {
    state->dragging = false;
    state->sink("drag-leave", "{}");
  }
  return G_SOURCE_REMOVE;
}

void on_leave(GtkWidget* widget, GdkDragContext*, guint, gpointer data) {
  auto* state = static_cast<DropState*>(data);
  if (!state->dragging) return;
  g_signal_stop_emission_by_name(widget, "drag-leave");
  // GTK sends a leave just before a drop: the files left only when no drop
  // follows at once.
  if (state->leave_timer == 0) state->leave_timer = g_timeout_add(50, leave_later, state);
}

gboolean on_drop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer data) {
  if (!is_file_drag(widget, context)) return FALSE;
  static_cast<DropState*>(data)->dropping = true;
  // The list comes asynchronously through "drag-data-received", so on_data finishes the drag, not
  // this handler.
  gtk_drag_get_data(widget, context, gdk_atom_intern_static_string("text/uri-list"), time);
  return TRUE;
}

void on_data(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* selection, guint, guint time,
             gpointer data) {
  auto* state = static_cast<DropState*>(data);
  // Data that no drop here asked for is left to the view.
  if (!state->dropping || !is_file_drag(widget, context)) return;
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  std::string list;
  if (const guchar* bytes = gtk_selection_data_get_data(selection)) {
    const gint length = gtk_selection_data_get_length(selection);
    // A failed transfer has length -1 and leaves the list empty; the page still gets "drag-drop",
    // with no paths, so its drag state ends.
    if (length > 0) list.assign(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
  }
  state->dragging = false;
  state->dropping = false;
  state->sink("drag-drop", paths_payload(dropped_paths(list)));
  gtk_drag_finish(context, TRUE, FALSE, time);
}

void forget(gpointer data, GClosure*) {
  auto* state = static_cast<DropState*>(data);
  if (state->leave_timer != 0) g_source_remove(state->leave_timer);
  delete state;
}

}  // namespace

void forward_file_drops(WebKitWebView* view, EventSink sink) {
  auto* state = new DropState{std::move(sink)};
  // Only this connection carries forget: a second one with it would delete the shared state twice.
  g_signal_connect_data(view, "drag-motion", G_CALLBACK(on_motion), state, forget, G_CONNECT_DEFAULT);
  g_signal_connect(view, "drag-leave", G_CALLBACK(on_leave), state);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drop), state);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_data), state);
}

}  // namespace vq::shell
