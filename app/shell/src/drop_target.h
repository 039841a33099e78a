// Files dropped on the view from outside go to the page as the events
// "drag-enter" {"paths":[]}, "drag-leave" {} and "drag-drop" {"paths":[…]};
// the view itself never sees such a drop (it would navigate to the file).
// Drags that start in the page stay the page's.
//
// Main thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <string_view>

namespace vq::shell {

using EventSink = std::function<void(std::string_view event, std::string payload_json)>;

// Requires: `view` is alive for as long as the handlers are connected; they
// go with it.
void forward_file_drops(WebKitWebView* view, EventSink sink);

}  // namespace vq::shell
