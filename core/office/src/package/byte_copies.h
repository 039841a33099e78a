// A text's bytes copied into the byte vectors that package entries and
// written documents hold. Pure; any thread.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>
#include <vector>

namespace vq::office {

[[nodiscard]] inline std::vector<std::byte> bytes_of(std::string_view text) {
  std::vector<std::byte> bytes(text.size());
  if (!text.empty()) std::memcpy(bytes.data(), text.data(), text.size());
  return bytes;
}

}  // namespace vq::office
