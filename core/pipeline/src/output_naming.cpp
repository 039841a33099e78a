/*
 * Chooses names for outputs and writes them without replacing a file that exists. Names are tried
 * in a fixed order, so report.pdf when masked gives "report-masque.pdf", then "report-masque
 * 2.pdf", until one is free. output_path only proposes a name, while the two write functions share
 * one loop that also creates the file. The table's name is derived from the output's, so that the
 * pair carries the same number.
 */
#include "vq/pipeline/output_naming.h"

#include <cstdint>

#include <fmt/core.h>

#include "vq/pipeline/path_components.h"
#include "vq/text/unicode.h"

namespace vq::pipeline {
namespace {

std::string_view mode_word(records::ExportMode mode) {
  return mode == records::ExportMode::pseudonymise ? "pseudonymise" : "masque";
}

// Candidate 1 carries no number; the numbers shown start at 2.
std::filesystem::path candidate(const std::filesystem::path& folder, std::string_view stem, std::string_view word,
                                std::string_view extension, std::uint64_t index) {
  if (index == 1) return folder / fmt::format("{}-{}.{}", stem, word, extension);
  return folder / fmt::format("{}-{} {}.{}", stem, word, index, extension);
}

// The source's own path is refused even when file_type reports nothing there, for instance if the
// source has since been moved.
bool is_free(const std::filesystem::path& path, const std::filesystem::path& source, Env& env) {
  return !env.file_type(path).has_value() && !same_path(path, source);
}

// Only the last extension goes: "notes.tar.gz" gives "notes.tar". A name whose only dot comes
// first, such as ".profile", is kept whole, and a path without a last name gives "document".
std::string output_stem(const std::filesystem::path& source) {
  const std::optional<std::string_view> name = last_name(source);
  if (!name) return "document";
  const std::size_t dot = name->rfind('.');
  if (dot == std::string_view::npos || dot == 0) return text::lossy_utf8(*name);
  return text::lossy_utf8(name->substr(0, dot));
}

}  // namespace

// Nothing is reserved: the name may be taken before the caller uses it, which is why the write
// functions do not rely on this one.
std::filesystem::path output_path(const std::filesystem::path& folder, const std::filesystem::path& source,
                                  records::ExportMode mode, std::string_view extension, Env& env) {
  const std::string stem = output_stem(source);
  for (std::uint64_t index = 1;; ++index) {
    std::filesystem::path path = candidate(folder, stem, mode_word(mode), extension, index);
    if (is_free(path, source, env)) return path;
  }
}

namespace {

// The candidates are walked in output_path's order; the exclusive creation
// is what settles a name, the metadata queries only spare needless attempts.
std::expected<std::filesystem::path, std::string> write_first_free(const std::filesystem::path& folder,
                                                                   const std::filesystem::path& source,
                                                                   records::ExportMode mode, std::string_view extension,
                                                                   std::string_view table_extension,
                                                                   std::span<const std::byte> bytes, Env& env) {
  const std::string stem = output_stem(source);
  for (std::uint64_t index = 1;; ++index) {
    std::filesystem::path path = candidate(folder, stem, mode_word(mode), extension, index);
    if (!is_free(path, source, env)) continue;
    // Both names must be free under the same number: if "a-masque.pdf" is free but
    // "a-masque-table.csv" exists, the pair moves on to 2.
    if (!table_extension.empty() && !is_free(table_path_beside(path, table_extension), source, env)) continue;
    auto created = env.create_new_file(path, bytes, FileAccess::usual);
    if (created) return path;
    // A file that appeared since the check only costs this candidate, and the loop goes on. Any
    // other failure ends it, since a folder that cannot be written to would fail for each number
    // in turn and the loop has no bound.
    if (!created.error().already_exists) {
      return std::unexpected(fmt::format("Écriture impossible : {}", created.error().detail));
    }
  }
}

}  // namespace

std::expected<std::filesystem::path, std::string> write_new_output(const std::filesystem::path& folder,
                                                                   const std::filesystem::path& source,
                                                                   records::ExportMode mode, std::string_view extension,
                                                                   std::span<const std::byte> bytes, Env& env) {
  // The empty table extension switches off the check on the table's name.
  return write_first_free(folder, source, mode, extension, {}, bytes, env);
}

// "a-masque 2.pdf" with "csv" gives "a-masque 2-table.csv". The extension is passed without its
// dot, and += extends the file name where /= would add a folder level.
std::filesystem::path table_path_beside(const std::filesystem::path& output, std::string_view extension) {
  std::filesystem::path table = output;
  table.replace_extension();
  table += "-table.";
  table += extension;
  return table;
}

// Writes the document alone; the table's name was free when checked but is not reserved. The
// caller gets that name by passing the returned path to table_path_beside with the same extension.
std::expected<std::filesystem::path, std::string> write_new_output_with_table(
    const std::filesystem::path& folder, const std::filesystem::path& source, records::ExportMode mode,
    std::string_view extension, std::string_view table_extension, std::span<const std::byte> bytes, Env& env) {
  return write_first_free(folder, source, mode, extension, table_extension, bytes, env);
}

}  // namespace vq::pipeline
