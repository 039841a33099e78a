// The byte-level syntax of PDF (ISO 32000-1, 7.2) that the readers of files
// share (the cleanup of saved files, the check of a page's forms, the raw
// reading of stream data): the tokens, read from bytes in memory — names,
// numbers, keywords, strings and the brackets of dictionaries and arrays,
// each as a byte range of the data —, the extent of a value among tokens, and
// the keywords around a stream's data and where that data begins. A Lexer is
// used by one thread at a time; it only reads its data. The free functions
// are pure; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vq::pdf {

enum class Kind { Name, Number, Keyword, String, OpenDict, CloseDict, OpenArray, CloseArray };

struct Token {
  Kind kind;
  std::size_t begin, end;
};

[[nodiscard]] inline bool is_space(std::uint8_t c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }
// The value of a hexadecimal digit in either case; -1 for any other byte.
[[nodiscard]] inline int hex_value(std::uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
[[nodiscard]] inline bool is_delimiter(std::uint8_t c) {
  return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' ||
         c == '%';
}

class Lexer {
 public:
  explicit Lexer(std::span<const std::uint8_t> data) : d_(data) {}
  [[nodiscard]] std::size_t pos() const { return pos_; }
  void seek(std::size_t pos) { pos_ = pos; }

  void skip_space() {
    while (pos_ < d_.size()) {
      if (is_space(d_[pos_])) {
        ++pos_;
      } else if (d_[pos_] == '%') {
        while (pos_ < d_.size() && d_[pos_] != '\n' && d_[pos_] != '\r') ++pos_;
      } else {
        return;
      }
    }
  }

  // Absent at the end of the data or on bytes that are no PDF token.
  [[nodiscard]] std::optional<Token> next() {
    skip_space();
    if (pos_ >= d_.size()) return std::nullopt;
    const std::size_t begin = pos_;
    const std::uint8_t c = d_[pos_];
    const auto two = [&](std::uint8_t second) { return pos_ + 1 < d_.size() && d_[pos_ + 1] == second; };
    if (c == '<' && two('<')) return take(Kind::OpenDict, begin, 2);
    if (c == '>' && two('>')) return take(Kind::CloseDict, begin, 2);
    if (c == '[') return take(Kind::OpenArray, begin, 1);
    if (c == ']') return take(Kind::CloseArray, begin, 1);
    if (c == '<') {
      while (pos_ < d_.size() && d_[pos_] != '>') ++pos_;
      if (pos_ >= d_.size()) return std::nullopt;
      return take(Kind::String, begin, pos_ + 1 - begin);
    }
    if (c == '(') {
      int depth = 0;
      for (; pos_ < d_.size(); ++pos_) {
        if (d_[pos_] == '\\') {
          ++pos_;
        } else if (d_[pos_] == '(') {
          ++depth;
        } else if (d_[pos_] == ')' && --depth == 0) {
          return take(Kind::String, begin, pos_ + 1 - begin);
        }
      }
      return std::nullopt;
    }
    if (c == '/') {
      ++pos_;
      while (pos_ < d_.size() && !is_space(d_[pos_]) && !is_delimiter(d_[pos_])) ++pos_;
      return Token{Kind::Name, begin, pos_};
    }
    if (is_delimiter(c)) return std::nullopt;
    while (pos_ < d_.size() && !is_space(d_[pos_]) && !is_delimiter(d_[pos_])) ++pos_;
    const bool number = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    return Token{number ? Kind::Number : Kind::Keyword, begin, pos_};
  }

 private:
  [[nodiscard]] Token take(Kind kind, std::size_t begin, std::size_t length) {
    pos_ = begin + length;
    return Token{kind, begin, pos_};
  }
  std::span<const std::uint8_t> d_;
  std::size_t pos_ = 0;
};

// One past the value starting at tokens[i]: a dictionary or array with all
// it holds (up to the end of the tokens when left open), or a single token.
// A reference "n g R" is three values here; readers that take it as one
// check for it first.
[[nodiscard]] inline std::size_t skip_value(std::span<const Token> tokens, std::size_t i) {
  if (i >= tokens.size()) return i;
  const Kind open = tokens[i].kind;
  if (open == Kind::OpenDict || open == Kind::OpenArray) {
    int depth = 0;
    for (; i < tokens.size(); ++i) {
      const Kind k = tokens[i].kind;
      if (k == Kind::OpenDict || k == Kind::OpenArray) ++depth;
      if ((k == Kind::CloseDict || k == Kind::CloseArray) && --depth == 0) return i + 1;
    }
    return i;
  }
  return i + 1;
}

inline constexpr std::string_view kStreamKeyword = "stream";
inline constexpr std::string_view kEndStreamKeyword = "endstream";

// Where the data of a stream begins, `after_keyword` being one past its
// "stream" keyword: past the end-of-line marker, a CR and LF pair or a LF
// (ISO 32000-1, 7.3.8.1), and past a lone CR as well, which some writers put.
[[nodiscard]] inline std::size_t stream_data_start(std::span<const std::byte> file, std::size_t after_keyword) {
  std::size_t start = after_keyword;
  if (start < file.size() && file[start] == std::byte{'\r'}) ++start;
  if (start < file.size() && file[start] == std::byte{'\n'}) ++start;
  return start;
}

}  // namespace vq::pdf
