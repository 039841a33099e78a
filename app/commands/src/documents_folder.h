// The user's documents folder, where the sample's output is proposed: the
// XDG one that "user-dirs.dirs" names (XDG_DOCUMENTS_DIR), else "Documents"
// in the home folder, as long as that folder exists; the home folder itself
// otherwise. The file is read as the desktop's own tools read it, never run
// as a shell script.
//
// Reads through the Ports' Env; any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "vq/commands/ports.h"

namespace vq::commands {

// The XDG_DOCUMENTS_DIR of a "user-dirs.dirs" text: the last assignment whose
// value, between double quotes, is "$HOME" followed by "/" and a path, or an
// absolute path; nothing when there is none.
[[nodiscard]] std::optional<std::filesystem::path> xdg_documents_dir(std::string_view user_dirs,
                                                                     const std::filesystem::path& home);

// Nothing when no home folder is known.
[[nodiscard]] std::optional<std::filesystem::path> user_documents_folder(Ports& ports);

}  // namespace vq::commands
