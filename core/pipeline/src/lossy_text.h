// Bytes shown as text: file names and paths, which on Linux need not be
// UTF-8. Pure; any thread.
#pragma once

#include <string>
#include <string_view>

namespace vq::pipeline {

// The bytes with every ill-formed UTF-8 sequence replaced by U+FFFD, one
// replacement per maximal ill-formed subpart (the Unicode recommended
// practice), so "\xE2\x82" is one U+FFFD and "\xFF\xFE" two.
std::string lossy_text(std::string_view bytes);

}  // namespace vq::pipeline
