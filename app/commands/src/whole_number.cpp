#include "whole_number.h"

#include <cmath>
#include <cstdio>

namespace vq::commands {

std::string whole_number(float value) {
  // A float is exactly a double, and the default rounding mode rounds
  // halves to even.
  double rounded = std::nearbyint(static_cast<double>(value));
  if (rounded == 0) rounded = 0;  // -0 becomes 0
  // "%.0f" prints a whole double's exact digits; the largest float has 39.
  char digits[64];
  const int n = std::snprintf(digits, sizeof digits, "%.0f", rounded);
  return std::string(digits, n > 0 ? static_cast<std::size_t>(n) : 0);
}

}  // namespace vq::commands
