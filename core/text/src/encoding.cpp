// UTF-8 decoding and encoding, the UTF-8 <-> UTF-16 pair, the lossy reading
// of arbitrary bytes and the byte offset <-> character index table.
#include <unicode/utf16.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "vq/text/unicode.h"

namespace vq::text {
namespace {

constexpr char32_t kReplacement = U'\uFFFD';

// The length of the sequence a lead byte opens and the range of its second
// byte (the later ones are always 0x80 to 0xBF); length 0 for a byte that
// opens nothing. Table 3-7 of the Unicode standard, "Well-Formed UTF-8 Byte
// Sequences".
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

// UTF-8 is decoded by hand: the texts are valid by construction, and a
// malformed sequence reads as U+FFFD one byte at a time.
char32_t detail::next_code_point_above_ascii(std::string_view text, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char b0 = byte(pos);
  std::size_t length = 0;
  char32_t c = 0;
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    length = 2, c = b0 & 0x1Fu, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3, c = b0 & 0x0Fu, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4, c = b0 & 0x07u, min = 0x10000;
  }
  if (length == 0 || pos + length > text.size()) {
    ++pos;
    return kReplacement;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char b = byte(pos + i);
    if ((b & 0xC0) != 0x80) {
      ++pos;
      return kReplacement;
    }
    c = (c << 6) | (b & 0x3Fu);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++pos;
    return kReplacement;
  }
  pos += length;
  return c;
}

char32_t previous_code_point(std::string_view text, std::size_t& pos) {
  std::size_t start = pos - 1;
  while (start > 0 && pos - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
    --start;
  }
  std::size_t probe = start;
  const char32_t c = next_code_point(text, probe);
  if (probe != pos) {
    --pos;
    return kReplacement;
  }
  pos = start;
  return c;
}

std::size_t char_boundary_at_or_after(std::string_view text, std::size_t pos) {
  while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) ++pos;
  return pos;
}

// Eight bytes at a time while they are ASCII, as most of any text is; each
// other sequence checked against the table of well-formed ones.
bool is_valid_utf8(std::string_view text) {
  const std::size_t size = text.size();
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  std::size_t i = 0;
  while (i < size) {
    if (size - i >= 8) {
      std::uint64_t eight = 0;
      std::memcpy(&eight, text.data() + i, 8);
      if ((eight & 0x8080808080808080u) == 0) {
        i += 8;
        continue;
      }
    }
    const std::uint8_t b = byte(i);
    if (b < 0x80) {
      ++i;
      continue;
    }
    const Lead lead = lead_of(b);
    if (lead.length == 0 || size - i < lead.length) return false;
    if (byte(i + 1) < lead.low || byte(i + 1) > lead.high) return false;
    for (std::size_t j = 2; j < lead.length; ++j)
      if (byte(i + j) < 0x80 || byte(i + j) > 0xBF) return false;
    i += lead.length;
  }
  return true;
}

namespace {

// Writes the UTF-8 form of a scalar value at `p`, returning the end.
char* put_utf8(char* p, char32_t c) {
  const auto put = [&](char32_t b) { *p++ = static_cast<char>(static_cast<unsigned char>(b)); };
  if (c < 0x80) {
    put(c);
  } else if (c < 0x800) {
    put(0xC0 | (c >> 6));
    put(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    put(0xE0 | (c >> 12));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  } else {
    put(0xF0 | (c >> 18));
    put(0x80 | ((c >> 12) & 0x3F));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  }
  return p;
}

}  // namespace

void detail::append_utf8_above_ascii(std::string& out, char32_t c) {
  char bytes[4];
  out.append(bytes, static_cast<std::size_t>(put_utf8(bytes, c) - bytes));
}

std::u16string utf8_to_utf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t c = next_code_point(text, pos);
    if (U_IS_BMP(c)) {
      out.push_back(static_cast<char16_t>(c));
    } else {
      out.push_back(static_cast<char16_t>(U16_LEAD(c)));
      out.push_back(static_cast<char16_t>(U16_TRAIL(c)));
    }
  }
  return out;
}

namespace {

// Decodes the character that starts at unit `i`, moving `i` past it: a pair
// of surrogates is one character, a lone surrogate U+FFFD.
// Requires: i < units.size().
char32_t next_utf16_code_point(std::u16string_view units, std::size_t& i) {
  const char32_t c = units[i++];
  if (U16_IS_LEAD(c) && i < units.size() && U16_IS_TRAIL(units[i])) {
    return static_cast<char32_t>(U16_GET_SUPPLEMENTARY(c, units[i++]));
  }
  return U_IS_SURROGATE(c) ? kReplacement : c;
}

}  // namespace

void append_utf16_as_utf8(std::string& out, std::u16string_view units) {
  // Each unit takes at most three bytes, a pair four for its two units.
  const std::size_t start = out.size();
  out.resize(start + 3 * units.size());
  char* const begin = out.data();
  char* p = begin + start;
  for (std::size_t i = 0; i < units.size();) p = put_utf8(p, next_utf16_code_point(units, i));
  out.resize(static_cast<std::size_t>(p - begin));
}

std::string utf16_to_utf8(std::u16string_view units) {
  // Sized for the usual case, one byte a unit, as a text kept long should be.
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size();) append_utf8(out, next_utf16_code_point(units, i));
  return out;
}

std::string lossy_utf8(std::string_view bytes) {
  static constexpr std::string_view kReplacementBytes = "\xEF\xBF\xBD";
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
      out += kReplacementBytes;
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
      out += kReplacementBytes;
    }
    i = j;
  }
  return out;
}

CharOffsets::CharOffsets(std::string_view text) {
  starts_.reserve(text.size() + 1);
  for (std::size_t pos = 0; pos < text.size();) {
    starts_.push_back(pos);
    (void)next_code_point(text, pos);
  }
  starts_.push_back(text.size());
}

std::size_t CharOffsets::char_index(std::size_t byte_offset) const {
  const auto characters_end = starts_.end() - 1;
  return static_cast<std::size_t>(std::lower_bound(starts_.begin(), characters_end, byte_offset) - starts_.begin());
}

}  // namespace vq::text
