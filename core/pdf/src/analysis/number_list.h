// The page lists of the analysis' warnings. Pure; any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vq::pdf {

// The numbers in decimal, joined by ", ": "1, 2, 10".
[[nodiscard]] std::string join_numbers(std::span<const std::uint32_t> numbers);

}  // namespace vq::pdf
