/*
 * Hands a file's bytes and the correspondence entries to the service of its family, and turns such
 * entries into a map from pseudonym to value. The public form adds services built on the session
 * for the one call.
 */
#include "vq/pipeline/document_restoring.h"

#include <string_view>
#include <unordered_map>

#include "document_road.h"
#include "engine_services.h"
#include "file_kind.h"
#include "vq/table/restore.h"
#include "vq/text/errors.h"
#include "vq/text/unicode.h"

namespace vq::pipeline {

// Keys are upper-cased, so a lookup must upper-case its pseudonym too. When two entries give the
// same key, the later one wins.
std::unordered_map<std::string, std::string> value_map(std::span<const table::Correspondence> entries) {
  std::unordered_map<std::string, std::string> values;
  for (const auto& entry : entries)
    values.insert_or_assign(text::to_upper(entry.pseudonym), table::longest_by_chars(entry.values));
  return values;
}

std::expected<records::RestoredDocument, std::string> restore_with(DocumentServices& services,
                                                          const std::filesystem::path& path,
                                                          std::span<const table::Correspondence> entries, Env& env) {
  const std::string extension = lower_extension(path);
  // The read comes before the format test, so an unreadable file of an unknown format reports the
  // read error.
  auto bytes = env.read_file(path);
  if (!bytes) return std::unexpected(text::step_error("Lecture impossible", bytes.error()));

  const DocumentFormat* format = find_format(extension);
  if (format == nullptr || !is_restored_by_family(*format)) return std::unexpected(std::string(unrestorable_message()));
  return services.service(*format->family).restore(*bytes, *format, entries);
}

std::expected<records::RestoredDocument, std::string> restore_document(pdf::EngineSession& session,
                                                              const std::filesystem::path& path,
                                                              std::span<const table::Correspondence> entries,
                                                              Env& env) {
  EngineServices services(session);
  return restore_with(services, path, entries, env);
}

}  // namespace vq::pipeline
