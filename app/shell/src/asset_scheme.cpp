/*
 * Turns an address into an embedded asset and hands it to WebKit as an HTTP-like response. Both
 * the scheme handler and is_app_uri rely on app_path to accept or refuse an address, so the two
 * agree on what belongs to the app. The handler copies the bytes into GLib objects that outlive
 * the call.
 */
#include "asset_scheme.h"

#include <glib.h>
#include <libsoup/soup.h>

#include <optional>

#include "vq/assets/assets.h"

namespace vq::shell {
namespace {

// The path of app://localhost/<path>, still percent-encoded; nothing for any
// other address.
std::optional<std::string> app_path(std::string_view uri) {
  const std::string text(uri);
  GUri* parsed = g_uri_parse(text.c_str(), static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_HAS_PASSWORD),
                             nullptr);
  if (parsed == nullptr) return std::nullopt;
  std::optional<std::string> path;
  // Port -1 means that none was written. A lone "?" already counts as a query and is refused,
  // while a fragment is not looked at.
  if (g_strcmp0(g_uri_get_scheme(parsed), "app") == 0 && g_strcmp0(g_uri_get_host(parsed), "localhost") == 0 &&
      g_uri_get_port(parsed) == -1 && g_uri_get_userinfo(parsed) == nullptr && g_uri_get_query(parsed) == nullptr) {
    path = g_uri_get_path(parsed);
  }
  g_uri_unref(parsed);
  return path;
}

void serve(WebKitURISchemeRequest* request, gpointer /*unused*/) {
  AssetAnswer answer = answer_request(webkit_uri_scheme_request_get_uri(request));
  const gsize size = answer.bytes.size();
  // The answer dies with this function but WebKit may read the stream later, hence the copy, which
  // the GBytes then owns.
  GBytes* bytes = g_bytes_new_take(g_memdup2(answer.bytes.data(), size), size);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status),
                                        answer.status == 200 ? "OK" : "Not Found");
  // WebKit takes the bare type here, "text/plain" from "text/plain; charset=utf-8"; the header
  // below carries the full value.
  const std::string mime = answer.content_type.substr(0, answer.content_type.find(';'));
  webkit_uri_scheme_response_set_content_type(response, mime.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", answer.content_type.c_str());
  const std::string policy(assets::content_security_policy());
  soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
  // The response takes ownership of the headers, so they are not released here.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

}  // namespace

// Tests the address alone: a path with no asset behind it still counts.
bool is_app_uri(std::string_view uri) { return app_path(uri).has_value(); }

AssetAnswer answer_request(std::string_view uri) {
  AssetAnswer answer;
  answer.content_type = "text/plain; charset=utf-8";
  const auto path = app_path(uri);
  if (!path) return answer;
  auto asset = assets::find_asset(*path);
  if (!asset) return answer;
  answer.status = 200;
  answer.content_type = std::string(asset->content_type);
  answer.bytes = std::move(asset->bytes);
  return answer;
}

void register_asset_scheme(WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(context, "app", serve, nullptr, nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context), "app");
}

}  // namespace vq::shell
