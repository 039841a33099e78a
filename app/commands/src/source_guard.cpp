/*
 * Compares a destination with files that must be kept, first by path and then by file identity,
 * and writes it either as a replacement or strictly as a new file. The comparisons write nothing,
 * so a caller runs them before write_destination, which does not repeat them.
 */
#include "source_guard.h"

#include <filesystem>

#include <fmt/core.h>

#include "document_paths.h"

namespace vq::commands {
namespace {

std::string already_there(std::string_view destination) {
  return fmt::format("« {} » existe déjà.", display_name(destination));
}

}  // namespace

bool writes_over(pipeline::Env& env, std::string_view destination, std::string_view source) {
  if (same_document_path(destination, source)) return true;
  // A destination that does not exist yet is a new file whatever its path.
  const pipeline::FileIdentity target = env.file_identity(std::filesystem::path(destination));
  // Without this test, two missing files could not be told apart from a match by identity.
  if (!target.file) return false;
  const pipeline::FileIdentity original = env.file_identity(std::filesystem::path(source));
  return original.file && *original.file == *target.file;
}

std::vector<std::string> open_document_paths(AppState& state) {
  // The paths are copied so that the file lookups made with them later need no lock.
  auto documents = state.documents.lock();
  std::vector<std::string> paths;
  paths.reserve(documents->list.size());
  for (const OpenDocument& d : documents->list) paths.push_back(d.path);
  return paths;
}

// An empty list gives false, and the search stops at the first match.
bool writes_over_any(pipeline::Env& env, std::string_view destination, std::span<const std::string> sources) {
  for (const std::string& source : sources) {
    if (writes_over(env, destination, source)) return true;
  }
  return false;
}

std::expected<void, std::string> refuse_existing(pipeline::Env& env, std::string_view destination, bool replace) {
  if (replace) return {};
  // An early answer only: a file may still appear before the write.
  if (env.file_identity(std::filesystem::path(destination)).file) return std::unexpected(already_there(destination));
  return {};
}

std::expected<void, std::string> write_destination(pipeline::Env& env, std::string_view destination,
                                                   std::span<const std::byte> bytes, pipeline::FileAccess access,
                                                   bool replace) {
  const std::filesystem::path path(destination);
  if (replace) {
    auto written = env.replace_file(path, bytes, access);
    if (!written) return std::unexpected(fmt::format("Écriture impossible : {}", written.error()));
    return {};
  }
  // Creation itself reports a taken name, so a file that appeared after refuse_existing gets the
  // same message as one found there.
  auto created = env.create_new_file(path, bytes, access);
  if (!created) {
    if (created.error().already_exists) return std::unexpected(already_there(destination));
    return std::unexpected(fmt::format("Écriture impossible : {}", created.error().detail));
  }
  return {};
}

}  // namespace vq::commands
