/*
 * Refuses an operation when a file it writes is also one it reads, or one it already writes.
 * Identities are asked of the Env and then compared in memory, and the first clash ends the check
 * with a message naming both files. Reads are not compared with each other, so the same file may
 * be read twice.
 */
#include <fmt/core.h>

#include <vector>

#include "vq/pipeline/env.h"

namespace vq::pipeline {
namespace {

// Two identities without a `file` do not match through it; only equal entries can make them the
// same.
bool same_file(const FileIdentity& a, const FileIdentity& b) {
  if (a.entry == b.entry) return true;
  return a.file && b.file && *a.file == *b.file;
}

// The words as they open a sentence: "la sortie" -> "La sortie".
std::string opening(std::string_view name) {
  std::string text(name);
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

}  // namespace

std::expected<void, std::string> refuse_clashing_files(Env& env, std::span<const OperationFile> reads,
                                                       std::span<const OperationFile> writes) {
  std::vector<FileIdentity> read_identities;
  read_identities.reserve(reads.size());
  for (const OperationFile& file : reads) read_identities.push_back(env.file_identity(file.path));
  std::vector<FileIdentity> write_identities;
  write_identities.reserve(writes.size());
  for (std::size_t w = 0; w < writes.size(); ++w) {
    FileIdentity identity = env.file_identity(writes[w].path);
    for (std::size_t r = 0; r < reads.size(); ++r)
      if (same_file(identity, read_identities[r]))
        return std::unexpected(fmt::format("{} ne peut pas être {}.", opening(writes[w].name), reads[r].name));
    // Only earlier writes are compared, so each pair is seen once and a write never clashes with
    // itself.
    for (std::size_t earlier = 0; earlier < w; ++earlier)
      if (same_file(identity, write_identities[earlier]))
        return std::unexpected(fmt::format("{} ne peut pas être {}.", opening(writes[w].name), writes[earlier].name));
    write_identities.push_back(std::move(identity));
  }
  return {};
}

}  // namespace vq::pipeline
