/*
 * Copies a text into a vector of bytes, one per char.
 */
#include "vq/test/bytes.h"

namespace vq::test {

std::vector<std::byte> bytes_of(std::string_view text) {
  const auto* first = reinterpret_cast<const std::byte*>(text.data());
  return {first, first + text.size()};
}

}  // namespace vq::test
