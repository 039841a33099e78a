/*
 * Converts text between UTF-8 and the engine's 16-bit units, adding the terminator one way and
 * stopping at it the other.
 */
#include "writer/wide_text.h"

#include <algorithm>

#include "vq/text/unicode.h"

namespace vq::pdf {

std::vector<unsigned short> wide_text(std::string_view utf8) {
  const std::u16string units = text::utf8_to_utf16(utf8);
  std::vector<unsigned short> out;
  out.reserve(units.size() + 1);
  out.assign(units.begin(), units.end());
  // Empty text still gives one unit, the null.
  out.push_back(0);
  return out;
}

std::string narrow_text(std::span<const unsigned short> units) {
  const auto end = std::ranges::find(units, 0);
  const std::u16string copy(units.begin(), end);
  return text::utf16_to_utf8(copy);
}

}  // namespace vq::pdf
