// Whether a character's text shows nothing: empty, or white space only.
#pragma once

#include <string_view>

#include "vq/text/unicode.h"

namespace vq::pdf {

// text::trim(text).empty(), with the one-byte ASCII character most pages are
// made of answered without trimming.
[[nodiscard]] inline bool is_blank_text(std::string_view text) {
  if (text.size() == 1 && static_cast<unsigned char>(text[0]) < 0x80) {
    return text::is_white_space(static_cast<unsigned char>(text[0]));
  }
  return text::trim(text).empty();
}

}  // namespace vq::pdf
