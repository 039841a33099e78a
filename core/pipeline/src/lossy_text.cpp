#include "lossy_text.h"

#include <cstddef>
#include <cstdint>

namespace vq::pipeline {
namespace {

// The length of the sequence a lead byte opens and the range of its second
// byte (the later ones are always 0x80 to 0xBF); length 0 for a byte that
// opens nothing.
struct Lead {
  std::size_t length = 0;
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
};

Lead lead_of(std::uint8_t b) {
  if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
  if (b == 0xE0) return {3, 0xA0, 0xBF};
  if (b == 0xED) return {3, 0x80, 0x9F};  // no surrogates
  if (b >= 0xE1 && b <= 0xEF) return {3, 0x80, 0xBF};
  if (b == 0xF0) return {4, 0x90, 0xBF};
  if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
  if (b == 0xF4) return {4, 0x80, 0x8F};  // nothing above U+10FFFF
  return {};
}

}  // namespace

std::string lossy_text(std::string_view bytes) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    if (b < 0x80) {
      out += bytes[i++];
      continue;
    }
    const Lead lead = lead_of(b);
    if (lead.length == 0) {
      out += kReplacement;
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    while (j < i + lead.length && j < bytes.size()) {
      const auto c = static_cast<std::uint8_t>(bytes[j]);
      const bool fits = j == i + 1 ? (c >= lead.low && c <= lead.high) : (c >= 0x80 && c <= 0xBF);
      if (!fits) break;
      ++j;
    }
    if (j == i + lead.length) {
      out.append(bytes.substr(i, lead.length));
    } else {
      out += kReplacement;
    }
    i = j;
  }
  return out;
}

}  // namespace vq::pipeline
