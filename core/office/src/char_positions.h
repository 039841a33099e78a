// Byte offsets into a UTF-8 text turned into character positions (Unicode
// scalar values), the unit of every position in an Office or text block.
// Counting the bytes that do not continue a sequence needs no decoding.
// Any thread.
#pragma once

#include <cstddef>
#include <string_view>

namespace vq::office {

inline bool starts_character(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

// The number of characters in text[from, to).
// Requires: from <= to <= text.size().
inline std::size_t characters_between(std::string_view text, std::size_t from, std::size_t to) {
  std::size_t count = 0;
  for (std::size_t i = from; i < to; ++i) {
    if (starts_character(text[i])) ++count;
  }
  return count;
}

// Character positions of increasing byte offsets into one text, each counted
// from the previous one, so that the findings of a block, ordered by start,
// cost one pass over it. An offset before the previous one is counted again
// from the start.
class CharacterCursor {
 public:
  explicit CharacterCursor(std::string_view text) : text_(text) {}

  // Requires: byte <= text.size().
  std::size_t at(std::size_t byte) {
    if (byte < byte_) {
      byte_ = 0;
      characters_ = 0;
    }
    characters_ += characters_between(text_, byte_, byte);
    byte_ = byte;
    return characters_;
  }

 private:
  std::string_view text_;
  std::size_t byte_ = 0;
  std::size_t characters_ = 0;
};

}  // namespace vq::office
