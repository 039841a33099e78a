/*
 * Splits the dropped text into lines, turns each file URI into a local path and packs the paths as
 * JSON for the page.
 */
#include "drops.h"

#include <glib.h>

#include <nlohmann/json.hpp>

namespace vq::shell {

std::vector<std::string> dropped_paths(std::string_view uri_list) {
  std::vector<std::string> paths;
  std::size_t start = 0;
  while (start < uri_list.size()) {
    // The last line may lack its newline; it then runs to the end of the text.
    std::size_t end = uri_list.find('\n', start);
    if (end == std::string_view::npos) end = uri_list.size();
    std::string line(uri_list.substr(start, end - start));
    start = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\0')) line.pop_back();
    if (line.empty() || line.front() == '#') continue;
    gchar* host = nullptr;
    gchar* path = g_filename_from_uri(line.c_str(), &host, nullptr);
    // Only files of this machine: a host other than localhost names another one.
    const bool local = host == nullptr || g_strcmp0(host, "localhost") == 0;
    if (path != nullptr && local) paths.emplace_back(path);
    g_free(path);
    g_free(host);
  }
  return paths;
}

std::string paths_payload(const std::vector<std::string>& paths) {
  nlohmann::json payload = nlohmann::json::object();
  payload["paths"] = paths;
  // File names on Linux may hold bytes that aren't UTF-8; with the default handler dump would
  // throw on them.
  return payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace vq::shell
