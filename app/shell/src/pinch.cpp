/*
 * Turns each touchpad pinch update into a synthetic wheel event at the pointer's place in the
 * page. The last scale is kept on the widget between events, because GDK reports scale relative to
 * the gesture's start while a wheel needs steps.
 */
#include "pinch.h"

namespace vq::shell {
namespace {

constexpr char kLastScale[] = "vq-pinch-scale";

gboolean on_event(GtkWidget* widget, GdkEvent* event, gpointer) {
  if (event->type != GDK_TOUCHPAD_PINCH) return FALSE;
  const GdkEventTouchpadPinch& pinch = event->touchpad_pinch;
  auto* last = static_cast<double*>(g_object_get_data(G_OBJECT(widget), kLastScale));
  if (last == nullptr) {
    last = g_new(double, 1);
    *last = 1.0;
    g_object_set_data_full(G_OBJECT(widget), kLastScale, last, g_free);
  }
  // A new gesture counts from 1 again, whatever scale the previous one ended at.
  if (pinch.phase == GDK_TOUCHPAD_GESTURE_PHASE_BEGIN) *last = 1.0;
  if (pinch.phase == GDK_TOUCHPAD_GESTURE_PHASE_UPDATE && pinch.scale > 0) {
    // Going from 1.0 to 1.25 gives -25, a wheel turned up, which zooms in.
    const double delta = (*last - pinch.scale) * 100.0;
    *last = pinch.scale;
    GVariantBuilder arguments;
    g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&arguments, "{sv}", "x", g_variant_new_double(pinch.x));
    g_variant_builder_add(&arguments, "{sv}", "y", g_variant_new_double(pinch.y));
    g_variant_builder_add(&arguments, "{sv}", "dy", g_variant_new_double(delta));
    static constexpr char kBody[] =
        "const target = document.elementFromPoint(x, y) || document.body;"
        "if (target) target.dispatchEvent(new WheelEvent('wheel', {deltaY: dy, ctrlKey: true, clientX: x,"
        " clientY: y, bubbles: true, cancelable: true}));";
    // The call takes over the floating dictionary, whose keys become the script's variables x, y
    // and dy.
    webkit_web_view_call_async_javascript_function(WEBKIT_WEB_VIEW(widget), kBody, -1,
                                                   g_variant_builder_end(&arguments), nullptr, nullptr, nullptr,
                                                   nullptr, nullptr);
  }
  // Every phase is swallowed, begin and end too.
  return TRUE;
}

}  // namespace

void forward_pinch_as_wheel(WebKitWebView* view) { g_signal_connect(view, "event", G_CALLBACK(on_event), nullptr); }

}  // namespace vq::shell
