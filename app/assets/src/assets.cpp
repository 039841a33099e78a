/*
 * Serves the page's files from a GResource linked into the program. A requested path passes two
 * filters before any look-up: its form must be plain and its extension must be in the type table.
 * It is then looked up under a fixed prefix, and the bytes are copied into an Asset. Registration
 * of the resource happens on the first look-up, so callers have nothing to set up.
 */
#include "vq/assets/assets.h"

#include <gio/gio.h>

#include <array>
#include <mutex>

extern "C" GResource* vq_ui_get_resource(void);
extern "C" void vq_ui_register_resource(void);

namespace vq::assets {
namespace {

struct TypeByExtension {
  std::string_view extension;
  std::string_view content_type;
};

constexpr std::array<TypeByExtension, 6> kTypes{{
    {".html", "text/html; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".png", "image/png"},
    {".svg", "image/svg+xml"},
    {".json", "application/json"},
}};

std::optional<std::string_view> content_type_of(std::string_view path) {
  for (const auto& t : kTypes) {
    // The comparison is case sensitive: "/a.css" has a type, "/a.CSS" has none and is therefore
    // not served.
    if (path.ends_with(t.extension)) return t.content_type;
  }
  return std::nullopt;
}

// Only plain paths name a file: no "..", no empty or "." component, no
// query, nothing outside printable ASCII.
bool is_plain_path(std::string_view path) {
  // Refuses the empty path and "/" alone, so rest holds at least one character below.
  if (path.size() < 2 || path.front() != '/') return false;
  std::string_view rest = path.substr(1);
  while (true) {
    const auto slash = rest.find('/');
    // With no slash left, find gives npos and substr takes the whole rest. "/a/" yields "a", then
    // an empty component, and is refused.
    const std::string_view component = rest.substr(0, slash);
    if (component.empty() || component == "." || component == "..") return false;
    for (const char c : component) {
      if (c <= ' ' || c > '~' || c == '?' || c == '#' || c == '%' || c == '\\') return false;
    }
    if (slash == std::string_view::npos) return true;
    rest = rest.substr(slash + 1);
  }
}

GResource* page_resource() {
  static std::once_flag registered;
  std::call_once(registered, [] { vq_ui_register_resource(); });
  return vq_ui_get_resource();
}

}  // namespace

std::optional<Asset> find_asset(std::string_view path) {
  if (!is_plain_path(path)) return std::nullopt;
  const auto type = content_type_of(path);
  if (!type) return std::nullopt;
  const std::string resource_path = "/app" + std::string(path);
  GBytes* data = g_resource_lookup_data(page_resource(), resource_path.c_str(),
                                        G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
  if (data == nullptr) return std::nullopt;
  gsize size = 0;
  const auto* bytes = static_cast<const char*>(g_bytes_get_data(data, &size));
  // GLib may give a null pointer for empty data, from which std::string must not be built. The
  // copy lets the asset outlive the GBytes released next.
  Asset asset{std::string(bytes == nullptr ? "" : bytes, size), *type};
  g_bytes_unref(data);
  return asset;
}

std::string_view content_security_policy() {
  // Our channel is a script message handler, outside any policy; 'self'
  // lets the test bridge answer on the page's own origin.
  return "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; "
         "script-src 'self'; connect-src 'self'; font-src 'self'; object-src 'none'; "
         "frame-src 'none'; form-action 'none'; base-uri 'none'";
}

}  // namespace vq::assets
