/*
 * Turns the raw bytes of PDF names into searchable words. The scanner gathers a name across the
 * parts it is fed, up to a space or delimiter, then has its escapes decoded and its words split,
 * and passes on results that are not empty. The caller must end the input with finish(), or a name
 * still open is not reported.
 */
#include "raw/pdf_names.h"

#include <cstdint>

#include "raw/pdf_lexer.h"

namespace vq::pdf {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
// Bytes from 0x80 up count as lower case, so the UTF-8 bytes of an accented letter do not split a
// word after its capital: "Müller" stays whole.
bool is_lower(char c) { return (c >= 'a' && c <= 'z') || static_cast<unsigned char>(c) >= 0x80; }
bool is_letter(char c) { return is_upper(c) || is_lower(c); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A name is short: one byte at a time, no table.
bool ends_name(char c) {
  const auto byte = static_cast<std::uint8_t>(c);
  return is_space(byte) || is_delimiter(byte);
}

}  // namespace

std::string decoded_name(std::string_view after_solidus) {
  std::string out;
  out.reserve(after_solidus.size());
  for (std::size_t i = 0; i < after_solidus.size(); ++i) {
    // Decoded bytes are not read again: "#2341" gives "#41". A # without two hex digits after it
    // is kept as it is.
    if (after_solidus[i] == '#' && i + 2 < after_solidus.size() && hex_value(after_solidus[i + 1]) >= 0 &&
        hex_value(after_solidus[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(after_solidus[i + 1]) * 16 + hex_value(after_solidus[i + 2]));
      i += 2;
    } else {
      out += after_solidus[i];
    }
  }
  return out;
}

std::string name_words(std::string_view after_solidus) {
  const bool escaped = after_solidus.find('#') != std::string_view::npos;
  const std::string name = escaped ? decoded_name(after_solidus) : std::string(after_solidus);
  std::string out;
  out.reserve(name.size() + 4);
  bool split = false;
  std::size_t run = 0, longest = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (i > 0) {
      const char before = name[i - 1];
      // In "GSDurand" the D follows a capital and precedes a lower-case u, so the space goes
      // before it; the S precedes another capital and stays with the G.
      const bool boundary = (is_lower(before) && is_upper(c)) ||
                            (is_upper(before) && is_upper(c) && i + 1 < name.size() && is_lower(name[i + 1])) ||
                            (is_letter(before) && is_digit(c)) || (is_digit(before) && is_letter(c));
      if (boundary) {
        out += ' ';
        split = true;
        run = 0;
      }
    }
    out += c;
    run = is_letter(c) ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  // "F12" splits into "F 12", but its longest run of letters is 1, so it reads as empty.
  if ((!escaped && !split) || longest < 3) return {};
  return out;
}

void NameScanner::feed(std::string_view part) {
  for (const char c : part) {
    if (in_name_) {
      if (!ends_name(c)) {
        name_ += c;
        continue;
      }
      end_name();
    }
    // The byte that ended a name is tested here too, since in "/A/B" the second solidus both
    // closes one name and opens the next.
    if (c == '/') in_name_ = true;
  }
}

void NameScanner::finish() {
  if (in_name_) end_name();
}

void NameScanner::end_name() {
  in_name_ = false;
  // Decoding never lengthens a name, so one under three bytes could not hold the three letters
  // name_words asks for.
  if (name_.size() >= 3) {
    const std::string words = name_words(name_);
    if (!words.empty()) take_(words);
  }
  name_.clear();
}

}  // namespace vq::pdf
