// Case-insensitive comparison of texts the way the engine's case-insensitive
// search compares them: Unicode simple case folding, one code point to one
// code point, so that a position in a folded text is the same character
// position in the text it came from. Pure functions; any thread.
// Requires: texts are valid UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace vq::office {

// The simple case folding of one code point ('Σ', 'ς' -> 'σ'; 'ẞ' -> 'ß');
// a code point without a folding is itself.
[[nodiscard]] char32_t fold_case(char32_t c);

// Every code point of the text folded.
[[nodiscard]] std::string fold_case(std::string_view text);

}  // namespace vq::office
