// The app:// scheme: the page's files, served from the program itself to
// app://localhost/ only, each with its content type and the page's
// content-security policy.
//
// answer_request is pure and may run on any thread; the handler is
// registered and called on the main thread.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

namespace vq::shell {

inline constexpr std::string_view kPageUri = "app://localhost/index.html";

struct AssetAnswer {
  int status = 404;
  std::string content_type;  // as it goes in the header, charset included
  std::string bytes;
};

// What app:// answers for `uri`: the embedded file for app://localhost/<file>,
// 404 for any other host, port, user, query or path.
[[nodiscard]] AssetAnswer answer_request(std::string_view uri);

// Whether `uri` is a page of ours: app://localhost/ and a path, nothing more.
[[nodiscard]] bool is_app_uri(std::string_view uri);

// Registers the scheme on `context`, as a secure one.
void register_asset_scheme(WebKitWebContext* context);

}  // namespace vq::shell
