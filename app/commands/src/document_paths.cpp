/*
 * Leaves both path questions to the pipeline's component rules and works on text alone.
 */
#include "document_paths.h"

#include <filesystem>
#include <optional>

#include "vq/pipeline/path_components.h"
#include "vq/text/unicode.h"

namespace vq::commands {

bool same_document_path(std::string_view a, std::string_view b) {
  return pipeline::same_path(std::filesystem::path(a), std::filesystem::path(b));
}

std::string display_name(std::string_view path) {
  // A named local, since the name found is a view and must not outlive its path.
  const std::filesystem::path whole(path);
  const std::optional<std::string_view> name = pipeline::last_name(whole);
  return name ? text::lossy_utf8(*name) : std::string();
}

}  // namespace vq::commands
