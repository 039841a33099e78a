// Bytes written as text in a test: fixtures, file contents, what a reader is
// fed.
//
// Plain functions: safe from any thread.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace vq::test {

// The bytes of `text`, one for each char.
std::vector<std::byte> bytes_of(std::string_view text);

}  // namespace vq::test
