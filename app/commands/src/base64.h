// Standard Base64 (RFC 4648: A-Z, a-z, 0-9, '+', '/', padded with '='), in
// one line, for the data URLs of page pictures.
//
// A pure function; any thread.
#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace vq::commands {

[[nodiscard]] std::string base64(std::span<const std::byte> bytes);

}  // namespace vq::commands
