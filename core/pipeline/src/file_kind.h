// The extension rule of document loading. Pure; any thread.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vq::pipeline {

// The lower-cased extension of the path's last component: the text after the
// last dot of the name, unless that dot opens the name. "" when there is
// none or when it is not valid UTF-8.
[[nodiscard]] std::string lower_extension(const std::filesystem::path& path);

}  // namespace vq::pipeline
