// How two engines' readings of one page are compared: by their words, so
// that spacing, line breaks and reading order, where the engines differ
// anyway, do not count. Pure; any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vq::pdf {

// The words of a text: runs between white space that hold a letter or a
// digit. Requires: valid UTF-8.
[[nodiscard]] std::size_t word_count(std::string_view text);

// Whether the second reading holds clearly more words than the first: ten
// more at least and a quarter more, far beyond what the engines' different
// cutting of words and hyphens gives on a page both read whole.
[[nodiscard]] bool reads_clearly_more(std::size_t second_words, std::size_t first_words);

// The comparison form of a whole reading: its letters and digits only,
// folded (match_key), so that a word both readings hold is found in it
// however each engine spaced, cut or ordered the lines around it.
[[nodiscard]] std::string reading_key(std::string_view text);

// Whether `second` holds a word whose letters and digits `first_key` (the
// reading_key of the other reading) does not hold anywhere: a word the other
// engine did not read at all. Requires: valid UTF-8.
[[nodiscard]] bool holds_words_missing_from(std::string_view second, std::string_view first_key);

}  // namespace vq::pdf
