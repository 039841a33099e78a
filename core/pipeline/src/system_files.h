// The real system's folder queries, creation of new files and replacement
// of whole files, behind the system Env. Each call stands alone; any thread.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "vq/pipeline/env.h"

namespace vq::pipeline {

// As Env::file_type, through stat(2).
[[nodiscard]] std::expected<FileType, std::string> system_file_type(const std::filesystem::path& path);

// As Env::list_folder, through readdir(3).
[[nodiscard]] std::expected<std::vector<std::filesystem::path>, std::string> system_list_folder(
    const std::filesystem::path& folder);

// As Env::create_new_file.
[[nodiscard]] std::expected<void, CreateFailure> system_create_new_file(const std::filesystem::path& path,
                                                                        std::span<const std::byte> bytes,
                                                                        FileAccess access);

// As Env::replace_file.
[[nodiscard]] std::expected<void, std::string> system_replace_file(const std::filesystem::path& path,
                                                                   std::span<const std::byte> bytes,
                                                                   FileAccess access);

// As Env::remove_file, through unlink(2).
[[nodiscard]] std::expected<void, std::string> system_remove_file(const std::filesystem::path& path);

// As Env::file_identity, through stat(2) and realpath(3).
[[nodiscard]] FileIdentity system_file_identity(const std::filesystem::path& path);

}  // namespace vq::pipeline
