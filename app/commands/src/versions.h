// Version numbers of the update check: a version text read as a list of
// numbers, compared with the application's own version. Pure; any thread.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace vq::commands {

// The project's version, set by the build.
inline constexpr std::string_view kLocalVersion = VQ_VERSION;

// Blanks at both ends and every leading "v" or "V" dropped, then one number
// per piece between "." and "-": an unsigned decimal with an optional "+";
// a piece that is empty, holds anything else or overflows counts 0.
[[nodiscard]] std::vector<std::uint64_t> parse_version(std::string_view text);

// Whether `remote` names a later version than kLocalVersion, a missing
// number counting 0 ("0.6" is 0.6.0).
[[nodiscard]] bool is_newer_version(std::string_view remote);

}  // namespace vq::commands
