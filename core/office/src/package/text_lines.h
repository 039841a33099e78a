// The text form of a document: its bytes decoded and cut into lines.
// Pure; any thread.
#pragma once

#include <cstdint>
#include <string_view>

#include "vq/office/office_document.h"

namespace vq::office {

// How the bytes of a text file are read, after any UTF-8 byte-order mark.
enum class TextEncoding : std::uint8_t {
  Utf8,
  Utf16,        // behind its byte-order mark, either order
  Windows1252,  // bytes that are not UTF-8
};

TextEncoding text_encoding(std::string_view bytes);

// Whether the bytes start with a UTF-8 or UTF-16 byte-order mark.
[[nodiscard]] bool has_byte_order_mark(std::string_view bytes);

// UTF-8 (a leading mark dropped); UTF-16 behind its byte-order mark; any
// other bytes as Windows-1252. Never fails.
[[nodiscard]] TextLines read_text_lines(std::string_view bytes);

// The same decoding, cut into CSV records as RFC 4180 has them: a line feed
// inside a quoted field belongs to its record, and stays in its text with
// its carriage return. A quote left open to the end of the file cuts nothing:
// from that record on, every line feed ends a record. Never fails.
[[nodiscard]] TextLines read_csv_records(std::string_view bytes);

}  // namespace vq::office
