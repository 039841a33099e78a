// Where the shell finds its program, its resources and the user's data.
//
// Plain functions over the file system; any thread.
#pragma once

#include <filesystem>
#include <optional>

namespace vq::shell {

// The running program, from /proc/self/exe.
[[nodiscard]] std::optional<std::filesystem::path> executable_path();

// Installed: ../lib/velmorandique beside the program's folder; in the build
// tree: resources/ beside the program. Nothing when neither is a folder.
[[nodiscard]] std::optional<std::filesystem::path> resource_folder(const std::optional<std::filesystem::path>& program);

// "velmorandique" under the user's XDG data folder.
[[nodiscard]] std::optional<std::filesystem::path> data_folder();

}  // namespace vq::shell
