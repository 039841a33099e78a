// A 32-bit float written as the whole number nearest to its exact value, an
// exact half going to the even neighbour: 120.4 "120", 45.6 "46", 2.5 "2",
// 3.5 "4", -0.3 "0" (never "-0"), 1e30 all its digits. No integer type is
// in between, so no value is too large. For the texts and keys of zones
// drawn by hand.
//
// A pure function; any thread.
#pragma once

#include <string>

namespace vq::commands {

// Requires: value is finite.
[[nodiscard]] std::string whole_number(float value);

}  // namespace vq::commands
