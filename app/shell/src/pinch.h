// A touchpad's pinch, given to the page as the Ctrl+wheel that browsers make
// of it (spreading the fingers zooms in, as a wheel turned up with Ctrl
// held), so that the view's own zoom never acts on it.
//
// Main thread only.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace vq::shell {

// Connects to `view`'s events; the pinch's state lives with the view.
void forward_pinch_as_wheel(WebKitWebView* view);

}  // namespace vq::shell
