// Option-list entries built the way the interface builds them, shared by the
// detection tests.
#pragma once

#include <string>
#include <string_view>

#include "vq/detect/options.h"

namespace vq::detect::test {

// The entry `key`, U+001F, `value`.
inline std::string term(std::string_view key, std::string_view value) {
  std::string out(key);
  out += kTermSeparator;
  out += value;
  return out;
}

}  // namespace vq::detect::test
