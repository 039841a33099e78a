// How the opening commands compare and name document paths: two paths are
// the same document when their components are equal one by one as bytes (a
// doubled separator, an inner "." or a trailing separator make no
// difference; letter case, ".." and links do), and a document's display name
// is its path's last ordinary component.
//
// Pure; any thread.
#pragma once

#include <string>
#include <string_view>

namespace vq::commands {

[[nodiscard]] bool same_document_path(std::string_view a, std::string_view b);

// The last component when it is an ordinary name, invalid UTF-8 replaced by
// U+FFFD; "" for an empty path, a root, or a path ending in "..".
[[nodiscard]] std::string display_name(std::string_view path);

}  // namespace vq::commands
