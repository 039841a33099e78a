#include "vq/records/json_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "vq/text/unicode.h"

namespace vq::records {
namespace {

constexpr std::string_view kHex = "0123456789abcdef";

// Appends a text known to be valid UTF-8, escaping what JSON requires.
void append_escaped(std::string& out, std::string_view text) {
  std::size_t run = 0;  // start of the bytes not yet copied
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
  }
  out.append(text.data() + run, text.size() - run);
}

// The shortest digits of `value` and the power of ten of the first digit:
// value = d.ddd × 10^exponent. Requires: finite and not zero.
void shortest_digits(float value, std::string& digits, int& exponent) {
  char buf[32];
  const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  const std::string_view s(buf, static_cast<std::size_t>(result.ptr - buf));
  const std::size_t e = s.find('e');
  digits.clear();
  for (const char c : s.substr(0, e)) {
    if (c >= '0' && c <= '9') digits += c;
  }
  const std::string_view exp = s.substr(e + 1);
  int parsed = 0;
  const std::size_t sign = (exp[0] == '+' || exp[0] == '-') ? 1 : 0;
  std::from_chars(exp.data() + sign, exp.data() + exp.size(), parsed);
  exponent = exp[0] == '-' ? -parsed : parsed;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
}

void append_float_json(std::string& out, float value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  if (std::signbit(value)) out += '-';
  const float magnitude = std::fabs(value);
  if (magnitude == 0.0f) {
    out += "0.0";
    return;
  }
  std::string digits;
  int exponent = 0;
  shortest_digits(magnitude, digits, exponent);
  const auto count = static_cast<int>(digits.size());
  if (exponent >= -6 && exponent < 13) {
    if (exponent < 0) {
      out += "0.";
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out += digits;
    } else if (count <= exponent + 1) {
      out += digits;
      out.append(static_cast<std::size_t>(exponent + 1 - count), '0');
      out += ".0";
    } else {
      out.append(digits, 0, static_cast<std::size_t>(exponent + 1));
      out += '.';
      out.append(digits, static_cast<std::size_t>(exponent + 1));
    }
    return;
  }
  out += digits[0];
  if (count > 1) {
    out += '.';
    out.append(digits, 1);
  }
  out += 'e';
  char buf[8];
  const auto result = std::to_chars(buf, buf + sizeof buf, exponent);
  out.append(buf, static_cast<std::size_t>(result.ptr - buf));
}

// The length of the longest start of `text` that a JSON string holds as it
// is: ASCII from the space on, without '"' or '\\'. Eight bytes at a time,
// as most texts are plain to the end.
std::size_t plain_prefix(std::string_view text) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + i, sizeof word);
    const std::uint64_t quote = word ^ (kOnes * '"');
    const std::uint64_t backslash = word ^ (kOnes * '\\');
    // A high bit for a byte below the space (the subtraction wraps), a byte
    // of 0x80 or more, or a byte equal to '"' or '\\' (the zero-byte test):
    // a stop may be flagged too early, never missed.
    const std::uint64_t stops = (word - kOnes * 0x20) | word | ((quote - kOnes) & ~quote) |
                                ((backslash - kOnes) & ~backslash);
    if ((stops & kHighs) != 0) break;
  }
  for (; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') break;
  }
  return i;
}

// Appends an optional comma, `text` in quotes and an optional colon: a
// short text (every key, most values) put together on the stack and copied
// in once, a longer one in three copies.
// Requires: `text` is all plain (plain_prefix(text) == text.size()).
void append_plain(std::string& out, bool comma, std::string_view text, bool colon) {
  constexpr std::size_t kShort = 120;
  if (text.size() > kShort) {
    out.append(comma ? ",\"" : "\"");
    out.append(text);
    out.append(colon ? "\":" : "\"");
    return;
  }
  char buffer[kShort + 4];
  char* at = buffer;
  if (comma) *at++ = ',';
  *at++ = '"';
  std::memcpy(at, text.data(), text.size());
  at += text.size();
  *at++ = '"';
  if (colon) *at++ = ':';
  out.append(buffer, static_cast<std::size_t>(at - buffer));
}

// `text` as a JSON string after what `out` holds; for a text that is not
// all plain.
void append_escaped_string(std::string& out, std::string_view text, std::size_t plain) {
  out += '"';
  if (text::is_valid_utf8(text.substr(plain))) {  // the bytes before are ASCII
    append_escaped(out, text);
  } else {
    append_escaped(out, text::lossy_utf8(text));
  }
  out += '"';
}

// An optional comma, `text` as a JSON string and an optional colon.
void append_string(std::string& out, bool comma, std::string_view text, bool colon) {
  // Most texts (every key among them) are plain ASCII with nothing to
  // escape: one scan, one copy.
  const std::size_t plain = plain_prefix(text);
  if (plain == text.size()) {
    append_plain(out, comma, text, colon);
    return;
  }
  if (comma) out += ',';
  append_escaped_string(out, text, plain);
  if (colon) out += ':';
}

}  // namespace

std::string float_json(float value) {
  std::string out;
  append_float_json(out, value);
  return out;
}

void append_json_string(std::string& out, std::string_view text) { append_string(out, false, text, false); }

void JsonWriter::separate() {
  if (needs_comma_) out_ += ',';
}

void JsonWriter::begin_object() {
  separate();
  out_ += '{';
  needs_comma_ = false;
}

void JsonWriter::end_object() {
  out_ += '}';
  needs_comma_ = true;
}

void JsonWriter::begin_array() {
  separate();
  out_ += '[';
  needs_comma_ = false;
}

void JsonWriter::end_array() {
  out_ += ']';
  needs_comma_ = true;
}

void JsonWriter::key(std::string_view name) {
  append_string(out_, needs_comma_, name, true);
  needs_comma_ = false;
}

void JsonWriter::string(std::string_view text) {
  append_string(out_, needs_comma_, text, false);
  needs_comma_ = true;
}

void JsonWriter::number(std::uint64_t value) {
  separate();
  char buf[24];
  const auto result = std::to_chars(buf, buf + sizeof buf, value);
  out_.append(buf, static_cast<std::size_t>(result.ptr - buf));
  needs_comma_ = true;
}

void JsonWriter::number(float value) {
  separate();
  append_float_json(out_, value);
  needs_comma_ = true;
}

void JsonWriter::boolean(bool value) {
  separate();
  out_ += value ? "true" : "false";
  needs_comma_ = true;
}

void JsonWriter::null() {
  separate();
  out_ += "null";
  needs_comma_ = true;
}

void JsonWriter::string_or_null(std::optional<std::string_view> text) {
  if (text) {
    string(*text);
  } else {
    null();
  }
}

void JsonWriter::raw(std::string_view json) {
  separate();
  out_ += json;
  needs_comma_ = true;
}

}  // namespace vq::records
