// The tokens of PDF syntax (ISO 32000-1, 7.2), read from bytes in memory:
// names, numbers, keywords, strings and the brackets of dictionaries and
// arrays, each as a byte range of the data. Shared by the readers of files
// (the cleanup of saved files, the check of a page's forms). A Lexer is used
// by one thread at a time; it only reads its data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace vq::pdf {

enum class Kind { Name, Number, Keyword, String, OpenDict, CloseDict, OpenArray, CloseArray };

struct Token {
  Kind kind;
  std::size_t begin, end;
};

[[nodiscard]] inline bool is_space(std::uint8_t c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }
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

}  // namespace vq::pdf
