// The page's files, compiled into the program: what the desktop shell and
// the browser test bridge serve, byte for byte, with the same headers.
//
// Safe to call from several threads: the resource is read only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vq::assets {

struct Asset {
  std::string bytes;
  std::string_view content_type;  // with its charset for text files
};

// The file served at `path` ("/index.html", "/app.js", …); nothing for a
// path that is not one of the page's files. "/" is not a file.
[[nodiscard]] std::optional<Asset> find_asset(std::string_view path);

// The page's content-security policy, sent with every file served.
[[nodiscard]] std::string_view content_security_policy();

}  // namespace vq::assets
