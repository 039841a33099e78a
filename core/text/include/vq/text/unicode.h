// The Unicode floor every subsystem stands on: the folded form of a text and
// its comparison key, case mapping and simple case folding, blank collapsing,
// Unicode predicates, UTF-8 decoding, the UTF-8 <-> UTF-16 pair, the lossy
// reading of bytes that need not be UTF-8, and byte offset <-> character
// index conversion.
//
// A character here is a Unicode scalar value: a code point of valid UTF-8.
// Texts are UTF-8; results are UTF-8 unless said otherwise.
//
// Ill-formed input has one reading everywhere except in lossy_utf8:
// - UTF-8: a byte that does not start a well-formed sequence reads as one
//   U+FFFD and the reading goes on at the next byte (next_code_point). Texts
//   are valid by construction, so this is a fallback, not a feature.
// - UTF-16: a lone surrogate (one that is not the high half followed by the
//   low half of a pair) becomes one U+FFFD per unit. A text that reached us
//   broken, from a PDF for instance, stays readable and is never refused.
//
// Every function is a pure function of its arguments and may be called from
// any number of threads at once. A CharOffsets is immutable once built; its
// const methods may be called from any number of threads at once.
// Requires: input texts are valid UTF-8, unless a function says otherwise.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vq::text {

// Canonical decomposition, combining marks dropped, full lower case applied
// one code point at a time, U+2019 read as an apostrophe: 'L’ÉTÉ' -> "l'ete".
[[nodiscard]] std::string fold_text(std::string_view text);

// fold_text, then only Unicode letters and numbers kept:
// 'Jean-Pierre DUPONT' -> "jeanpierredupont".
[[nodiscard]] std::string match_key(std::string_view text);

// The text without Unicode White_Space at either end.
[[nodiscard]] std::string_view trim(std::string_view text);

// The words of the text between runs of Unicode White_Space, joined by single
// blanks: 'Jean \n DUPONT ' -> "Jean DUPONT". The words' bytes are kept as
// they are.
[[nodiscard]] std::string single_spaced(std::string_view text);

// Full Unicode case mapping of the whole text in the root locale: "straße"
// -> "STRASSE", "ΟΔΟΣ" -> "οδος" with its final sigma. Accents stay; for
// comparing texts use fold_text.
[[nodiscard]] std::string to_upper(std::string_view text);
[[nodiscard]] std::string to_lower(std::string_view text);

// ASCII letters in lower case, every other byte as it is: the comparison of
// names that formats define as ASCII-insensitive (archive entry names).
[[nodiscard]] inline char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
[[nodiscard]] std::string ascii_lower(std::string_view text);

// Unicode simple case folding, one code point to one code point, the way a
// case-insensitive search compares texts: a position in a folded text is the
// same character position in the text it came from. 'Σ', 'ς' -> 'σ';
// 'ẞ' -> 'ß'; a code point without a folding is itself.
[[nodiscard]] char32_t fold_case(char32_t c);

// Every code point of the text folded.
[[nodiscard]] std::string fold_case(std::string_view text);

// Number of code points.
[[nodiscard]] std::size_t char_count(std::string_view text);

namespace detail {
// The predicates below past their ASCII case: c of 0x80 or more.
[[nodiscard]] bool is_white_space_above_ascii(char32_t c);
[[nodiscard]] bool is_alphabetic_above_ascii(char32_t c);
[[nodiscard]] bool is_alphanumeric_above_ascii(char32_t c);
}  // namespace detail

// Code point predicates. Most characters of a document are ASCII, where the
// first three are plain ranges (tab to carriage return and the space; the
// Latin letters; and the digits), answered here in line.
// White_Space property.
[[nodiscard]] inline bool is_white_space(char32_t c) {
  if (c < 0x80) return c == U' ' || (c >= U'\t' && c <= U'\r');
  return detail::is_white_space_above_ascii(c);
}
// Alphabetic property.
[[nodiscard]] inline bool is_alphabetic(char32_t c) {
  if (c < 0x80) return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
  return detail::is_alphabetic_above_ascii(c);
}
// Alphabetic, or general category Nd, Nl, No.
[[nodiscard]] inline bool is_alphanumeric(char32_t c) {
  if (c < 0x80) return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
  return detail::is_alphanumeric_above_ascii(c);
}
[[nodiscard]] bool is_uppercase(char32_t c);        // Uppercase property
[[nodiscard]] bool is_lowercase(char32_t c);        // Lowercase property
[[nodiscard]] bool is_combining_mark(char32_t c);   // general category Mn, Mc, Me
// The value 0 to 9 of a decimal digit (general category Nd); -1 for any
// other character.
[[nodiscard]] int decimal_digit_value(char32_t c);

namespace detail {
// next_code_point past its ASCII case: a lead byte of 0x80 or more.
[[nodiscard]] char32_t next_code_point_above_ascii(std::string_view text, std::size_t& pos);
}  // namespace detail

// Decodes the code point that starts at byte `pos`, moving `pos` past it.
// ASCII, most of any text, is decoded here in line.
// Requires: pos < text.size() and text is valid UTF-8.
[[nodiscard]] inline char32_t next_code_point(std::string_view text, std::size_t& pos) {
  const auto b0 = static_cast<unsigned char>(text[pos]);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  return detail::next_code_point_above_ascii(text, pos);
}

// Decodes the code point that ends at byte `pos`, moving `pos` to its start.
// Requires: 0 < pos <= text.size() and text is valid UTF-8.
[[nodiscard]] char32_t previous_code_point(std::string_view text, std::size_t& pos);

// The first character boundary at or after byte `pos`: `pos` itself when a
// character starts there, otherwise past the continuation bytes.
// Requires: pos <= text.size().
[[nodiscard]] std::size_t char_boundary_at_or_after(std::string_view text, std::size_t pos);

// Whether the whole text is well-formed UTF-8.
[[nodiscard]] bool is_valid_utf8(std::string_view text);

namespace detail {
// append_utf8 past its ASCII case: c of 0x80 or more.
void append_utf8_above_ascii(std::string& out, char32_t c);
}  // namespace detail

// Appends the UTF-8 form of `c`; ASCII here in line.
// Requires: c is a Unicode scalar value.
inline void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
    return;
  }
  detail::append_utf8_above_ascii(out, c);
}

// The UTF-16 form of the text, characters read as next_code_point reads them.
[[nodiscard]] std::u16string utf8_to_utf16(std::string_view text);

// The UTF-8 form of UTF-16 units, each lone surrogate read as U+FFFD. Null
// units are characters like any other. Any units are accepted.
[[nodiscard]] std::string utf16_to_utf8(std::u16string_view units);
// The same, appended to `out`.
void append_utf16_as_utf8(std::string& out, std::u16string_view units);

// Bytes shown as text, for those that need not be UTF-8 (file names on
// Linux, the raw bytes of a file): every ill-formed sequence replaced by
// U+FFFD, one replacement per maximal ill-formed subpart (Unicode's
// recommended practice), so "\xE2\x82" is one U+FFFD and "\xFF\xFE" two.
// Well-formed bytes are kept as they are. Any bytes are accepted.
[[nodiscard]] std::string lossy_utf8(std::string_view bytes);

// Converts between byte offsets into one text and character indexes, as
// often as needed: the detection engine reports byte offsets, the records
// count characters. Built in one pass over the text; it keeps no view of it.
// A malformed byte counts as one character, as next_code_point reads it.
class CharOffsets {
 public:
  explicit CharOffsets(std::string_view text);

  [[nodiscard]] std::size_t char_count() const { return starts_.size() - 1; }

  // How many characters start before `byte_offset`: the index of the
  // character that starts there, or of the next one when the offset falls
  // inside a character, so that a byte span [start, end) becomes the
  // characters it touches.
  // Requires: byte_offset <= the text's size.
  [[nodiscard]] std::size_t char_index(std::size_t byte_offset) const;

  // The byte where character `index` starts; the text's size for
  // index == char_count().
  // Requires: index <= char_count().
  [[nodiscard]] std::size_t byte_offset(std::size_t index) const { return starts_[index]; }

 private:
  std::vector<std::size_t> starts_;  // where each character starts, then the text's size
};

}  // namespace vq::text
