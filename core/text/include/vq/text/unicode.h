// Text helpers shared by every subsystem that compares words: the folded form
// of a text, its comparison key, and small Unicode predicates.
//
// Every function is a pure function of its arguments and may be called from
// any number of threads at once. Texts are UTF-8; results are UTF-8.
// Requires: input texts are valid UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vq::text {

// Canonical decomposition, combining marks dropped, full lower case applied
// one code point at a time, U+2019 read as an apostrophe: 'L’ÉTÉ' -> "l'ete".
std::string fold_text(std::string_view text);

// fold_text, then only Unicode letters and numbers kept:
// 'Jean-Pierre DUPONT' -> "jeanpierredupont".
std::string match_key(std::string_view text);

// The ASCII digits of the text, in order.
std::string digits_only(std::string_view text);

// Whether one character of a PDF page belongs to a word: not generated, not
// empty, and made only of letters, numbers, '-', '\'' or U+2019.
bool is_word_like(std::string_view char_text, bool generated);

// The text with the most code points; ties go to the later one; "" for none.
std::string longest_by_chars(std::span<const std::string> texts);

// "1, 2, 10".
std::string join_numbers(std::span<const std::uint32_t> numbers);

// The text without Unicode White_Space at either end.
std::string_view trim(std::string_view text);

// Full Unicode upper case of the whole text.
std::string to_upper(std::string_view text);

// Number of code points.
std::size_t char_count(std::string_view text);

// Code point predicates.
bool is_white_space(char32_t c);      // White_Space property
bool is_alphabetic(char32_t c);       // Alphabetic property
bool is_alphanumeric(char32_t c);     // Alphabetic, or general category Nd, Nl, No
bool is_uppercase(char32_t c);        // Uppercase property
bool is_lowercase(char32_t c);        // Lowercase property
bool is_combining_mark(char32_t c);   // general category Mn, Mc, Me
// The value 0 to 9 of a decimal digit (general category Nd); -1 for any
// other character.
int decimal_digit_value(char32_t c);

// Decodes the code point that starts at byte `pos`, moving `pos` past it.
// Requires: pos < text.size() and text is valid UTF-8.
char32_t next_code_point(std::string_view text, std::size_t& pos);

// Decodes the code point that ends at byte `pos`, moving `pos` to its start.
// Requires: 0 < pos <= text.size() and text is valid UTF-8.
char32_t previous_code_point(std::string_view text, std::size_t& pos);

// The first character boundary at or after byte `pos`: `pos` itself when a
// character starts there, otherwise past the continuation bytes.
// Requires: pos <= text.size().
std::size_t char_boundary_at_or_after(std::string_view text, std::size_t pos);

// Whether the whole text is well-formed UTF-8.
bool is_valid_utf8(std::string_view text);

// Appends the UTF-8 form of `c`.
void append_utf8(std::string& out, char32_t c);

}  // namespace vq::text
