#include "source_guard.h"

#include <filesystem>

#include "document_paths.h"

namespace vq::commands {

bool writes_over(pipeline::Env& env, std::string_view destination, std::string_view source) {
  if (same_document_path(destination, source)) return true;
  // A destination that does not exist yet is a new file whatever its path.
  const pipeline::FileIdentity target = env.file_identity(std::filesystem::path(destination));
  if (!target.file) return false;
  const pipeline::FileIdentity original = env.file_identity(std::filesystem::path(source));
  return original.file && *original.file == *target.file;
}

}  // namespace vq::commands
