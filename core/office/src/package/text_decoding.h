// Decoding of the byte encodings the reader meets in text files and XML
// parts, into UTF-8. Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>

namespace vq::office {

// Windows-1252, the code page of French Windows text files: 0x80-0x9F are
// its typographic characters (’ € œ …), except the five bytes it leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D), which stay C1 controls.
[[nodiscard]] std::string windows_1252_to_utf8(std::string_view bytes);

// UTF-16 without its byte-order mark; a lone surrogate (as text::utf16_to_utf8
// reads it) and an odd last byte become U+FFFD.
[[nodiscard]] std::string utf16_to_utf8(std::string_view bytes, bool big_endian);

// Code page 437, the ZIP format's encoding of names not flagged as UTF-8.
[[nodiscard]] std::string cp437_to_utf8(std::string_view bytes);

}  // namespace vq::office
