// The names of the files the application writes by itself or proposes: the
// source's stem, a hyphen and the mode's word ("rapport-masque.pdf"), in a
// given folder, numbered (" 2", " 3", …) while the name is taken, and never
// the source itself.
//
// Only file metadata is queried, through the Env; nothing is reserved by
// output_path, so write_new_output creates the file exclusively and moves on
// to the next number when a name is taken meanwhile. Safe from any thread
// with the system Env.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "vq/pipeline/env.h"
#include "vq/records/output.h"

namespace vq::pipeline {

// The first free name in `folder` for the output of `source`:
// "{stem}-{word}.{extension}", then "{stem}-{word} {n}.{extension}" for
// n = 2, 3, … The stem is the source's file name without its last extension,
// as text (ill-formed UTF-8 replaced by U+FFFD); a name whose only dot opens
// it is kept whole (".bashrc"); a path without a file name ("", "/", "a/..")
// gives "document". A name is taken when its metadata can be read (symbolic
// links followed, so a dangling link is free) or when it is the source,
// compared byte for byte or component by component.
// `mode` picks the word "pseudonymise" or "masque";
// `extension` has no dot.
[[nodiscard]] std::filesystem::path output_path(const std::filesystem::path& folder,
                                                const std::filesystem::path& source,
                                                records::ExportMode mode, std::string_view extension, Env& env);

// Writes `bytes` as a new file under the name output_path chooses; when that
// name is taken by the time the file is created (a file appeared, or a
// dangling link holds it), the next number is tried, so nothing is ever
// overwritten. Returns the path written, or "Écriture impossible : {}" with
// the system's description.
[[nodiscard]] std::expected<std::filesystem::path, std::string> write_new_output(const std::filesystem::path& folder,
                                                                                 const std::filesystem::path& source,
                                                                                 records::ExportMode mode,
                                                                                 std::string_view extension,
                                                                                 std::span<const std::byte> bytes,
                                                                                 Env& env);

// The table file that goes beside an output: the output's path without its
// extension, "-table." and `extension` ("rapport-pseudonymise-table.vqtable").
[[nodiscard]] std::filesystem::path table_path_beside(const std::filesystem::path& output, std::string_view extension);

// As write_new_output, for an output that gets a table file of its own: a
// number whose table name (table_path_beside with `table_extension`) is
// taken is skipped too, so that an earlier table, the only key to an
// earlier output, keeps its name. The table itself is the caller's to
// create, exclusively.
[[nodiscard]] std::expected<std::filesystem::path, std::string> write_new_output_with_table(
    const std::filesystem::path& folder, const std::filesystem::path& source, records::ExportMode mode,
    std::string_view extension, std::string_view table_extension, std::span<const std::byte> bytes, Env& env);

}  // namespace vq::pipeline
