/*
 * Walks JSON text with one cursor, pos_, that moves forward as tokens are read, and returns either
 * a value or a fault with its offset. enter() opens a container; next_element() or next_member()
 * steps through it and, on meeting its end, closes it and lowers depth_. After a step the cursor
 * stands where the value should start, and the caller must read or skip that value before stepping
 * again. The value readers do not pass leading blanks, so a top-level value needs skip_blanks()
 * first. A fault rolls back neither cursor nor depth, so reading cannot resume after one.
 */
#include "json_reader.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "vq/text/unicode.h"

namespace vq::table::detail {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::unexpected<JsonFault> JsonReader::fault(std::string what, std::size_t offset) const {
  return std::unexpected(JsonFault{std::move(what), offset});
}

// The offset counts the byte under the cursor, hence the + 1; at the end of the text it is capped
// to the text's size.
std::unexpected<JsonFault> JsonReader::fault_here(std::string what) const {
  return fault(std::move(what), std::min(pos_ + 1, in_.size()));
}

std::string JsonReader::describe(const JsonFault& f) const {
  std::size_t line = 1;
  std::size_t line_start = 0;
  const std::size_t end = std::min(f.offset, in_.size());
  for (std::size_t i = 0; i < end; ++i) {
    if (in_[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return f.what + " at line " + std::to_string(line) + " column " + std::to_string(end - line_start);
}

void JsonReader::skip_blanks() {
  while (pos_ < in_.size()) {
    const char c = in_[pos_];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
    ++pos_;
  }
}

JsonRead<bool> JsonReader::expect_end() {
  skip_blanks();
  if (!at_end()) return fault_here("trailing characters");
  return true;
}

// Values themselves are never quoted in a fault, so that no text of a table
// reaches a message.
std::string_view JsonReader::kind_here() const {
  switch (in_[pos_]) {
    case '"': return "string";
    case '{': return "map";
    case '[': return "sequence";
    case 't': case 'f': return "boolean";
    case 'n': return "null";
    default: return "number";
  }
}

// Looks at the first byte alone, so a misspelt literal such as "tru" still passes here. The cursor
// must not be at the end, which callers check first.
bool JsonReader::starts_value() const {
  const char c = in_[pos_];
  return c == '"' || c == '{' || c == '[' || c == 't' || c == 'f' || c == 'n' || c == '-' ||
         (c >= '0' && c <= '9');
}

JsonFault JsonReader::type_fault(std::string_view expected) const {
  return fault_here("invalid type: " + std::string(kind_here()) + ", expected " + std::string(expected)).error();
}

// Consumes nothing: on success the cursor still stands on the opening character, as enter() and
// read_string() need.
JsonRead<bool> JsonReader::expect_kind(char opening, std::string_view expected) {
  if (at_end()) return fault("EOF while parsing a value", in_.size());
  if (!starts_value()) return fault_here("expected value");
  if (in_[pos_] != opening) return std::unexpected(type_fault(expected));
  return true;
}

// The 128th nested container is accepted and the 129th refused. This also bounds the recursion of
// skip_value().
JsonRead<bool> JsonReader::enter() {
  if (++depth_ > kMaxDepth) return fault_here("recursion limit exceeded");
  ++pos_;
  return true;
}

// `first` belongs to the caller, one per container, and starts true; it is what lets the first
// item come without a comma. In "[,1]" the comma is therefore left under the cursor and the value
// reader refuses it.
JsonRead<bool> JsonReader::next_item(bool& first, char close, std::string_view eof_fault,
                                     std::string_view separator_fault) {
  skip_blanks();
  if (at_end()) return fault(std::string(eof_fault), in_.size());
  if (in_[pos_] == close) {
    ++pos_;
    --depth_;
    return false;
  }
  if (!first) {
    if (in_[pos_] != ',') return fault_here(std::string(separator_fault));
    ++pos_;
    skip_blanks();
    if (at_end()) return fault("EOF while parsing a value", in_.size());
    // The close test above runs before the comma is read, so "[1,]" needs this second test to be
    // refused.
    if (in_[pos_] == close) return fault_here("trailing comma");
  }
  first = false;
  return true;
}

JsonRead<bool> JsonReader::next_element(bool& first) {
  return next_item(first, ']', "EOF while parsing a list", "expected `,` or `]`");
}

// An empty name "" is a valid member and differs from nullopt, which marks the end of the object.
// Repeated names are returned each time; handling them is up to the caller.
JsonRead<std::optional<std::string>> JsonReader::next_member(bool& first) {
  auto more = next_item(first, '}', "EOF while parsing an object", "expected `,` or `}`");
  if (!more) return std::unexpected(more.error());
  if (!*more) return std::optional<std::string>();
  if (in_[pos_] != '"') return fault_here("key must be a string");
  std::string name;
  auto s = read_string(&name);
  if (!s) return std::unexpected(s.error());
  skip_blanks();
  if (at_end()) return fault("EOF while parsing an object", in_.size());
  if (in_[pos_] != ':') return fault_here("expected `:`");
  ++pos_;
  skip_blanks();
  return std::optional<std::string>(std::move(name));
}

// The bound is the whole text, not the string. A closing quote among the four bytes is not a hex
// digit and faults, so the cursor cannot slip past the end of the string.
JsonRead<char32_t> JsonReader::read_hex4() {
  if (pos_ + 4 > in_.size()) return fault("EOF while parsing a string", in_.size());
  char32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    const int h = hex_value(in_[pos_]);
    if (h < 0) return fault_here("invalid escape");
    v = v * 16 + static_cast<char32_t>(h);
    ++pos_;
  }
  return v;
}

// Expects the cursor on the opening quote. With a null `out` the same checks run but nothing is
// stored.
JsonRead<bool> JsonReader::read_string(std::string* out) {
  const std::size_t open = pos_++;
  // Find the closing quote first: the decoded text is never longer than the
  // raw one, so one reservation holds it and growth leaves no stray copy.
  std::size_t close = pos_;
  while (close < in_.size() && in_[close] != '"') close += in_[close] == '\\' ? std::size_t{2} : std::size_t{1};
  // Stepping over a backslash together with its next byte keeps the quote in \" from ending the
  // string. A backslash as the text's last byte pushes `close` beyond the size and lands here too.
  if (close >= in_.size()) return fault("EOF while parsing a string", in_.size());
  // Escapes are ASCII, so checking the raw bytes checks the decoded text.
  if (!text::is_valid_utf8(in_.substr(pos_, close - pos_))) return fault("invalid unicode code point", open + 1);
  if (out != nullptr) out->reserve(close - pos_);
  while (pos_ < close) {
    const char c = in_[pos_];
    // Without the cast, bytes of multi-byte characters would be negative where char is signed and
    // be refused as control characters.
    if (static_cast<unsigned char>(c) < 0x20) {
      return fault_here("control character (\\u0000-\\u001F) found while parsing a string");
    }
    if (c != '\\') {
      if (out != nullptr) out->push_back(c);
      ++pos_;
      continue;
    }
    ++pos_;
    // In bounds before `close`, because the search for the closing quote stepped over each escape
    // as a pair.
    const char e = in_[pos_++];
    char plain = 0;
    switch (e) {
      case '"': plain = '"'; break;
      case '\\': plain = '\\'; break;
      case '/': plain = '/'; break;
      case 'b': plain = '\b'; break;
      case 'f': plain = '\f'; break;
      case 'n': plain = '\n'; break;
      case 'r': plain = '\r'; break;
      case 't': plain = '\t'; break;
      case 'u': {
        auto high = read_hex4();
        if (!high) return std::unexpected(high.error());
        char32_t code = *high;
        if (code >= 0xDC00 && code <= 0xDFFF) return fault("lone trailing surrogate in hex escape", pos_);
        if (code >= 0xD800 && code <= 0xDBFF) {
          if (pos_ + 2 > close || in_[pos_] != '\\' || in_[pos_ + 1] != 'u') {
            return fault("lone leading surrogate in hex escape", pos_);
          }
          pos_ += 2;
          auto low = read_hex4();
          if (!low) return std::unexpected(low.error());
          if (*low < 0xDC00 || *low > 0xDFFF) return fault("lone leading surrogate in hex escape", pos_);
          code = 0x10000 + ((code - 0xD800) << 10) + (*low - 0xDC00);
        }
        if (out != nullptr) text::append_utf8(*out, code);
        // Continues the while loop, passing over the push of `plain`, which is still 0 here.
        continue;
      }
      default: return fault("invalid escape", pos_);
    }
    if (out != nullptr) out->push_back(plain);
  }
  ++pos_;  // the closing quote
  return true;
}

// Checks the whole number's syntax but keeps only the integer digits, as a view into the text:
// "-12.5e3" gives digits "12", negative, not integral. It stops at the first byte that cannot
// continue the number and leaves that byte to the next call.
JsonRead<JsonReader::NumberToken> JsonReader::read_number() {
  NumberToken t;
  if (in_[pos_] == '-') {
    t.negative = true;
    ++pos_;
  }
  const std::size_t start = pos_;
  auto digit_here = [&] { return !at_end() && in_[pos_] >= '0' && in_[pos_] <= '9'; };
  if (!digit_here()) return fault_here("invalid number");
  if (in_[pos_] == '0') {
    ++pos_;
    // A leading zero must stand alone: "0" and "0.5" pass, "01" does not.
    if (digit_here()) return fault_here("invalid number");
  } else {
    while (digit_here()) ++pos_;
  }
  t.digits = in_.substr(start, pos_ - start);
  if (!at_end() && in_[pos_] == '.') {
    t.integral = false;
    ++pos_;
    if (!digit_here()) return fault_here("invalid number");
    while (digit_here()) ++pos_;
  }
  if (!at_end() && (in_[pos_] == 'e' || in_[pos_] == 'E')) {
    t.integral = false;
    ++pos_;
    if (!at_end() && (in_[pos_] == '+' || in_[pos_] == '-')) ++pos_;
    if (!digit_here()) return fault_here("invalid number");
    while (digit_here()) ++pos_;
  }
  return t;
}

// Type, fraction, sign and range are tested in that order, so "-1.5" is reported as floating point
// and "-0" as negative. The later faults use pos_ unchanged, which points at the number's last
// byte, since the token is already read.
template <class U>
JsonRead<U> JsonReader::read_unsigned(std::string_view expected) {
  if (at_end()) return fault("EOF while parsing a value", in_.size());
  if (!starts_value()) return fault_here("expected value");
  if (in_[pos_] != '-' && (in_[pos_] < '0' || in_[pos_] > '9')) return std::unexpected(type_fault(expected));
  auto t = read_number();
  if (!t) return std::unexpected(t.error());
  if (!t->integral) return fault("invalid type: floating point, expected " + std::string(expected), pos_);
  if (t->negative) return fault("invalid value: negative integer, expected " + std::string(expected), pos_);
  U value = 0;
  const auto r = std::from_chars(t->digits.data(), t->digits.data() + t->digits.size(), value);
  // The token holds digits alone, so overflow is the one failure left: 4294967296 is refused for
  // u32.
  if (r.ec != std::errc()) return fault("invalid value: integer too large, expected " + std::string(expected), pos_);
  return value;
}

JsonRead<std::uint32_t> JsonReader::read_u32() { return read_unsigned<std::uint32_t>("u32"); }
JsonRead<std::uint64_t> JsonReader::read_u64() { return read_unsigned<std::uint64_t>("u64"); }

JsonRead<std::string> JsonReader::read_text(std::string_view expected) {
  auto k = expect_kind('"', expected);
  if (!k) return std::unexpected(k.error());
  std::string s;
  auto r = read_string(&s);
  if (!r) return std::unexpected(r.error());
  return s;
}

// substr() shortens at the end of the text, so a cut-off "tru" compares unequal instead of reading
// beyond it.
JsonRead<bool> JsonReader::skip_literal(std::string_view word) {
  if (in_.substr(pos_, word.size()) != word) return fault_here("expected value");
  pos_ += word.size();
  return true;
}

// Skipped values are still checked in full, so malformed JSON inside an ignored member is refused.
// Nested containers recurse, each level with its own `first`.
JsonRead<bool> JsonReader::skip_value() {
  if (at_end()) return fault("EOF while parsing a value", in_.size());
  switch (in_[pos_]) {
    case '"': return read_string(nullptr);
    case 't': return skip_literal("true");
    case 'f': return skip_literal("false");
    case 'n': return skip_literal("null");
    case '[': {
      auto e = enter();
      if (!e) return e;
      for (bool first = true;;) {
        auto more = next_element(first);
        if (!more) return more;
        if (!*more) return true;
        auto v = skip_value();
        if (!v) return v;
      }
    }
    case '{': {
      auto e = enter();
      if (!e) return e;
      for (bool first = true;;) {
        auto name = next_member(first);
        if (!name) return std::unexpected(name.error());
        if (!*name) return true;
        auto v = skip_value();
        if (!v) return v;
      }
    }
    default: {
      if (!starts_value()) return fault_here("expected value");
      auto n = read_number();
      if (!n) return std::unexpected(n.error());
      return true;
    }
  }
}

}  // namespace vq::table::detail
