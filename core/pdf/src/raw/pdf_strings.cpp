/*
 * Extracts the strings from PDF syntax and turns their bytes into UTF-8 text under the encodings
 * they may use. The scanner is a state machine fed byte by byte: it undoes escapes and hex digits,
 * joins the strings of an array, and hands the bytes to a callback. Separate functions then turn
 * such bytes into text, trying several encodings where the bytes do not settle which one applies.
 * The scanner keeps its state between parts, so finish() must follow the last one to release what
 * is still open.
 */
#include "raw/pdf_strings.h"

#include <algorithm>
#include <array>

#include "raw/pdf_lexer.h"
#include "vq/text/unicode.h"

namespace vq::pdf {
namespace {

// PDFDocEncoding where it differs from Latin-1 (ISO 32000-1, D.2); the
// other codes are those of Latin-1. 0 marks a code with no character.
constexpr std::array<char16_t, 8> kPdfDocFrom18 = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
constexpr std::array<char16_t, 33> kPdfDocFrom80 = {
    0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A, 0x2212,
    0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141,
    0x0152, 0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0,      0x20AC};

// Codes outside the two tables are their own code point. For example, 0x92 is entry 18 of the
// second table, U+2122, while 0x9F meets the 0 entry and becomes U+FFFD.
char32_t pdfdoc_char(unsigned char b) {
  if (b >= 0x18 && b <= 0x1F) return kPdfDocFrom18[b - 0x18];
  if (b >= 0x80 && b <= 0xA0) {
    const char16_t c = kPdfDocFrom80[b - 0x80];
    return c == 0 ? U'\uFFFD' : c;
  }
  return b;
}

// The length of the well-formed UTF-8 sequence at pos, or 0.
std::size_t utf8_sequence(std::string_view s, std::size_t pos) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[pos + i]); };
  const unsigned char lead = at(0);
  std::size_t length = 0;
  // The second byte has a narrower range after some leads: E0 and F0 would otherwise admit
  // overlong forms, ED surrogates, and F4 values above U+10FFFF. C0 and C1 could only start
  // overlong forms and are refused as leads.
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // This test must come before the reads of the following bytes, which are not checked against the
  // end of the view.
  if (pos + length > s.size()) return 0;
  if (at(1) < low || at(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (at(i) < 0x80 || at(i) > 0xBF) return 0;
  return length;
}

}  // namespace

std::string literal_string_bytes(std::string_view inside) {
  std::string out;
  // The scanner is given only the opening parenthesis, so finish() closes the string and makes the
  // one call. This relies on unescaped parentheses inside being balanced; the bytes are copied
  // because the view points into the scanner's buffer.
  StringScanner scanner([&](std::string_view bytes, bool) { out.assign(bytes); });
  scanner.feed("(");
  scanner.feed(inside);
  scanner.finish();
  return out;
}

std::optional<std::string> hex_string_bytes(std::string_view inside) {
  std::string out;
  int high = -1;
  for (const char ch : inside) {
    const auto c = static_cast<unsigned char>(ch);
    if (is_space(c)) continue;
    const int v = hex_value(c);
    if (v < 0) return std::nullopt;
    if (high < 0) {
      high = v;
    } else {
      out += static_cast<char>(high * 16 + v);
      high = -1;
    }
  }
  // "4A5" gives the bytes 4A and 50.
  if (high >= 0) out += static_cast<char>(high * 16);
  return out;
}

std::string utf8_or_pdfdoc(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t pos = 0; pos < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[pos]);
    // 0x18 to 0x1F are left out of the ASCII path because PDFDocEncoding puts accents there.
    if (b < 0x80 && (b < 0x18 || b > 0x1F)) {
      out += static_cast<char>(b);
      ++pos;
      continue;
    }
    // The pair C3 A9 is kept as é, while E9 without continuation bytes gives 0 here and becomes é
    // through the table path, one byte at a time.
    const std::size_t length = b < 0x80 ? 0 : utf8_sequence(bytes, pos);
    if (length > 0) {
      out.append(bytes.substr(pos, length));
      pos += length;
      continue;
    }
    text::append_utf8(out, pdfdoc_char(b));
    ++pos;
  }
  return out;
}

std::string utf16_text(std::string_view bytes, bool big_endian) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    units += static_cast<char16_t>(big_endian ? (first << 8) | second : (second << 8) | first);
  }
  return text::utf16_to_utf8(units);
}

void append_string_readings(std::string_view bytes, std::string& out) {
  if (bytes.starts_with("\xFE\xFF") || bytes.starts_with("\xFF\xFE")) {
    out += utf16_text(bytes.substr(2), bytes[0] == '\xFE');
    out += '\n';
    return;
  }
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  out += utf8_or_pdfdoc(bytes);
  out += '\n';
  // Bytes from 0x80 up fail this test whether char is signed (they are negative) or unsigned (they
  // exceed 0x7E).
  const bool printable = std::ranges::all_of(bytes, [](char c) { return c >= 0x20 && c <= 0x7E; });
  if (printable || bytes.size() < 2 || bytes.size() % 2 != 0) return;
  // Without a mark the byte order is unknown: 00 44 00 75 reads "Du" only as big-endian, 44 00 75
  // 00 only as little-endian.
  out += utf16_text(bytes, true);
  out += '\n';
  out += utf16_text(bytes, false);
  out += '\n';
}

// One pass over the text; what a reference yields is not scanned again, so "&amp;lt;" becomes
// "&lt;" and not "<".
std::string xml_references_decoded(std::string_view text) {
  static constexpr std::array<std::pair<std::string_view, char>, 5> kEntities = {
      {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}}};
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t amp = text.find('&', pos);
    if (amp == std::string_view::npos) break;
    out.append(text.substr(pos, amp - pos));
    pos = amp + 1;
    // The semicolon may be at most 11 bytes after the ampersand, which leaves a name of 10. That
    // bounds a number to 8 hex or 9 decimal digits, so the 32-bit value below cannot overflow.
    const std::size_t semicolon = text.substr(0, std::min(text.size(), amp + 12)).find(';', amp);
    if (semicolon == std::string_view::npos) {
      out += '&';
      continue;
    }
    const std::string_view name = text.substr(amp + 1, semicolon - amp - 1);
    bool replaced = false;
    for (const auto& [entity, c] : kEntities)
      if (name == entity) {
        out += c;
        replaced = true;
      }
    if (!replaced && name.size() >= 2 && name[0] == '#') {
      const bool hex = name[1] == 'x' || name[1] == 'X';
      const std::string_view digits = name.substr(hex ? 2 : 1);
      char32_t value = 0;
      bool valid = !digits.empty();
      for (const char d : digits) {
        const int v = hex ? hex_value(static_cast<unsigned char>(d)) : (d >= '0' && d <= '9' ? d - '0' : -1);
        if (v < 0) valid = false;
        value = value * (hex ? 16 : 10) + static_cast<char32_t>(std::max(v, 0));
      }
      // Zero, surrogates and values past U+10FFFF are refused and the reference stays as written.
      // "&#xE9;" gives 14 * 16 + 9 = 233, which is é.
      if (valid && value > 0 && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF)) {
        text::append_utf8(out, value);
        replaced = true;
      }
    }
    if (replaced) {
      pos = semicolon + 1;
    } else {
      // Only the ampersand is consumed, so a reference starting before the semicolon just found is
      // still seen: in "&x&lt;" the second one is decoded.
      out += '&';
    }
  }
  out.append(text.substr(std::min(pos, text.size())));
  return out;
}

void StringScanner::end_string() {
  mode_ = Mode::normal;
  // Inside an array the string waits in the group until the outermost bracket closes: [(Du) -20
  // (rand)] is handed over once, as "Durand".
  if (array_depth_ > 0) {
    group_ += string_;
    ++strings_in_group_;
    group_plain_ = plain_;
  } else {
    take_(string_, plain_);
  }
  string_.clear();
}

void StringScanner::end_group() {
  // Joined strings do not stand together in the data, so only a group of one can count as shown as
  // it is. An array without strings makes no call.
  if (strings_in_group_ > 0) take_(group_, strings_in_group_ == 1 && group_plain_);
  group_.clear();
  strings_in_group_ = 0;
}

// Whatever an unfinished construct needs is held in fields, so a part may end inside an escape, an
// octal number or a hex pair.
void StringScanner::feed(std::string_view part) {
  for (std::size_t i = 0; i < part.size(); ++i) {
    const auto c = static_cast<unsigned char>(part[i]);
    // Settles a '<' that ended the previous part. Unless this byte is a second '<', it belongs to
    // the hex string and goes on into the switch as its first byte.
    if (pending_lt_) {
      pending_lt_ = false;
      if (c == '<') continue;  // a dictionary opens
      mode_ = Mode::hex;
      hex_high_ = -1;
      plain_ = false;
    }
    switch (mode_) {
      case Mode::comment:
        if (c == '\n' || c == '\r') mode_ = Mode::normal;
        break;
      case Mode::normal:
        if (c == '%') {
          mode_ = Mode::comment;
        } else if (c == '(') {
          mode_ = Mode::literal;
          paren_depth_ = 1;
          escape_ = 0;
          after_cr_ = false;
          plain_ = true;
        } else if (c == '<') {
          if (i + 1 < part.size()) {
            if (part[i + 1] == '<') {
              ++i;
            } else {
              mode_ = Mode::hex;
              hex_high_ = -1;
              plain_ = false;
            }
          } else {
            pending_lt_ = true;
          }
        } else if (c == '[') {
          ++array_depth_;
        } else if (c == ']' && array_depth_ > 0) {
          // A stray closing bracket is ignored, which keeps the depth from going below zero.
          if (--array_depth_ == 0) end_group();
        }
        break;
      case Mode::hex:
        if (c == '>') {
          if (hex_high_ >= 0) string_ += static_cast<char>(hex_high_ * 16);
          end_string();
        } else if (const int v = hex_value(c); v >= 0) {
          if (hex_high_ < 0) {
            hex_high_ = v;
          } else {
            string_ += static_cast<char>(hex_high_ * 16 + v);
            hex_high_ = -1;
          }
        } else if (!is_space(c)) {
          // Not a hex string after all: what looked like one is dropped.
          string_.clear();
          mode_ = Mode::normal;
        }
        break;
      case Mode::literal: {
        if (escape_ >= 2) {
          // For \101 the value runs 1, 8, 65 while escape_ goes 2, 3, 4; the third digit completes
          // the byte 'A'.
          if (c >= '0' && c <= '7' && escape_ < 4) {
            octal_ = octal_ * 8 + (c - '0');
            if (++escape_ == 4) {
              string_ += static_cast<char>(octal_ & 0xFF);
              escape_ = 0;
            }
            break;
          }
          // A byte that is no octal digit ends a short escape: in \53x the value 43 is stored as
          // '+', then x goes through the ordinary handling below.
          string_ += static_cast<char>(octal_ & 0xFF);
          escape_ = 0;
          // The byte after a short octal escape is read as it comes.
        } else if (escape_ == 1) {
          escape_ = 0;
          switch (c) {
            case 'n': string_ += '\n'; break;
            case 'r': string_ += '\r'; break;
            case 't': string_ += '\t'; break;
            case 'b': string_ += '\b'; break;
            case 'f': string_ += '\f'; break;
            // The flag makes a following LF part of the same line break, so a backslash before CR
            // LF adds nothing at all.
            case '\r': after_cr_ = true; break;  // a line break that is no byte
            case '\n': break;
            default:
              if (c >= '0' && c <= '7') {
                octal_ = c - '0';
                escape_ = 2;
              } else {
                string_ += static_cast<char>(c);
              }
          }
          break;
        }
        if (after_cr_) {
          after_cr_ = false;
          if (c == '\n') break;
        }
        if (c == '\\') {
          escape_ = 1;
          plain_ = false;
        } else if (c == '(') {
          // Balanced inner parentheses are bytes of the string and need no escape; only the one
          // that brings the depth to 0 ends it.
          ++paren_depth_;
          string_ += '(';
        } else if (c == ')') {
          if (--paren_depth_ == 0) {
            end_string();
          } else {
            string_ += ')';
          }
        } else if (c == '\r') {
          string_ += '\n';
          // The LF is already stored, so one that follows in the data must be skipped.
          after_cr_ = true;
          plain_ = false;
        } else {
          string_ += static_cast<char>(c);
          if (c < 0x20 || c > 0x7E) plain_ = false;
        }
        break;
      }
    }
  }
}

// The order matters: pending digits go into the string first, the string then joins its group
// while array_depth_ is still set, and only then is the group handed over and the state reset.
// Afterwards the scanner can start on unrelated data.
void StringScanner::finish() {
  if (mode_ == Mode::literal || mode_ == Mode::hex) {
    if (mode_ == Mode::literal && escape_ >= 2) string_ += static_cast<char>(octal_ & 0xFF);
    if (mode_ == Mode::hex && hex_high_ >= 0) string_ += static_cast<char>(hex_high_ * 16);
    // A string without its closing mark is reported as not shown as it is, even when its bytes are
    // plain ASCII.
    plain_ = false;
    end_string();
  }
  if (array_depth_ > 0) end_group();
  mode_ = Mode::normal;
  array_depth_ = 0;
  pending_lt_ = false;
  string_.clear();
  group_.clear();
  strings_in_group_ = 0;
}

}  // namespace vq::pdf
