#include "document_paths.h"

#include <vector>

#include "vq/text/unicode.h"

namespace vq::commands {
namespace {

// The components: "/" for a root, then the names; separators and "."
// inside the path drop out, a leading "." stays (it says "relative to
// here").
std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t pos = 0;
  if (!path.empty() && path.front() == '/') out.push_back("/");
  while (pos < path.size()) {
    const std::size_t slash = path.find('/', pos);
    const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
    const std::string_view part = path.substr(pos, end - pos);
    const bool leading = pos == 0;
    if (!part.empty() && (part != "." || leading)) out.push_back(part);
    pos = end + 1;
  }
  return out;
}

}  // namespace

bool same_document_path(std::string_view a, std::string_view b) { return components(a) == components(b); }

std::string display_name(std::string_view path) {
  const auto parts = components(path);
  if (parts.empty()) return "";
  const std::string_view last = parts.back();
  if (last == "/" || last == ".." || last == ".") return "";
  return text::lossy_utf8(last);
}

}  // namespace vq::commands
