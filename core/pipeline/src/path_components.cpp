/*
 * Splits a path's text into components without touching the disk. The names are views into the
 * path, so the path must outlive them. `last_name` and `same_path` both build on this split.
 */
#include "vq/pipeline/path_components.h"

#include <cstddef>

namespace vq::pipeline {

std::vector<PathComponent> path_components(const std::filesystem::path& path) {
  const std::string_view text(path.native());
  std::vector<PathComponent> components;
  std::size_t pos = 0;
  if (!text.empty() && text.front() == '/') components.push_back({PathComponent::Kind::Root, {}});
  while (pos < text.size()) {
    std::size_t slash = text.find('/', pos);
    if (slash == std::string_view::npos) slash = text.size();
    const std::string_view name = text.substr(pos, slash - pos);
    // May pass the end of the text, which ends the loop.
    pos = slash + 1;
    // Doubled and trailing slashes give empty names: "/a//b/" yields Root, "a", "b".
    if (name.empty()) continue;
    if (name == ".") {
      // Only a leading "." of a relative path says something ("./a" is not "a"
      // to a shell looking up programs); elsewhere it names the same folder.
      if (components.empty() && text.front() == '.') components.push_back({PathComponent::Kind::Current, {}});
      continue;
    }
    if (name == "..") {
      components.push_back({PathComponent::Kind::Parent, {}});
      continue;
    }
    components.push_back({PathComponent::Kind::Normal, name});
  }
  return components;
}

std::optional<std::string_view> last_name(const std::filesystem::path& path) {
  const std::vector<PathComponent> components = path_components(path);
  // "a/.." has no last name, but "a/." gives "a", since that dot is dropped.
  if (components.empty() || components.back().kind != PathComponent::Kind::Normal) return std::nullopt;
  return components.back().name;
}

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
  // ".." is kept, so "a/../b" differs from "b".
  return a.native() == b.native() || path_components(a) == path_components(b);
}

}  // namespace vq::pipeline
