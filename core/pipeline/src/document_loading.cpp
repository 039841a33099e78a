/*
 * Loads a file by its extension: the lowered extension finds a table row, the row names a family,
 * and that family's service does the loading with the row and the Env. load_document only supplies
 * services built on the session, which last for that one call.
 */
#include "vq/pipeline/document_loading.h"

#include <fmt/core.h>
#include <utility>

#include "document_road.h"
#include "engine_services.h"
#include "file_kind.h"

namespace vq::pipeline {

std::expected<std::vector<std::byte>, std::string> read_whole(const std::filesystem::path& path, Env& env) {
  auto bytes = env.read_file(path);
  if (!bytes) return std::unexpected(fmt::format("Lecture impossible : {}", bytes.error()));
  return bytes;
}

std::expected<LoadedDocument, std::string> load_with(DocumentServices& services, const std::filesystem::path& path,
                                                     Env& env) {
  const std::string extension = lower_extension(path);
  const DocumentFormat* format = find_format(extension);
  // A refused file is never opened.
  if (format == nullptr || !format->family) return std::unexpected(refusal_message(extension));
  // The test above makes both dereferences valid: there is a row, and it has a family.
  return services.service(*format->family).load(path, *format, env);
}

std::expected<LoadedDocument, std::string> load_document(pdf::EngineSession& session,
                                                         const std::filesystem::path& path, Env& env) {
  EngineServices services(session);
  return load_with(services, path, env);
}

void drop_loaded_document(LoadedDocument document) {
  // Taking the document by value is the release: its bytes and extension go
  // when this returns.
  static_cast<void>(document);
}

}  // namespace vq::pipeline
