/*
 * Finds paths by asking the system and answers nullopt instead of throwing when one can't be had.
 * The program's path feeds the search for the resource folder.
 */
#include "folders.h"

#include <glib.h>

#include <system_error>

namespace vq::shell {
namespace fs = std::filesystem;

std::optional<fs::path> executable_path() {
  std::error_code error;
  fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error || program.empty()) return std::nullopt;
  return program;
}

std::optional<fs::path> resource_folder(const std::optional<fs::path>& program) {
  if (!program || !program->has_parent_path()) return std::nullopt;
  const fs::path folder = program->parent_path();
  std::error_code error;
  // The first existing folder wins, so an installed copy goes before resources/. From /usr/bin the
  // first candidate normalises to /usr/lib/velmorandique.
  for (const fs::path& candidate : {folder / ".." / "lib" / "velmorandique", folder / "resources"}) {
    if (fs::is_directory(candidate, error)) return candidate.lexically_normal();
  }
  return std::nullopt;
}

std::optional<fs::path> data_folder() {
  const char* base = g_get_user_data_dir();
  if (base == nullptr || *base == '\0') return std::nullopt;
  return fs::path(base) / "velmorandique";
}

}  // namespace vq::shell
