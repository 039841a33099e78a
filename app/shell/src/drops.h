// The paths of a dropped URI list (RFC 2483 text/uri-list): local file URIs
// decoded ("%20" and the like undone), comments, blank lines and every other
// URI left out, in the order given.
//
// Pure; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vq::shell {

[[nodiscard]] std::vector<std::string> dropped_paths(std::string_view uri_list);

// {"paths":[...]} for the page.
[[nodiscard]] std::string paths_payload(const std::vector<std::string>& paths);

}  // namespace vq::shell
