// A pull reader of JSON text (RFC 8259) for the table's records: the caller
// walks objects and arrays itself, so that it decides which members it knows,
// which types it accepts and what a fault says. Faults carry the offset at
// which they were found; describe() turns that into "at line L column C".
//
// One reader per text, used by one thread; it borrows the text.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "secret_memory.h"

namespace vq::table::detail {

struct JsonFault {
  std::string what;
  std::size_t offset;  // bytes read up to and including the faulty one
};

template <class T>
using JsonRead = std::expected<T, JsonFault>;

class JsonReader {
 public:
  // Containers nested deeper than this are refused.
  static constexpr int kMaxDepth = 128;

  explicit JsonReader(std::string_view in) : in_(in) {}

  void skip_blanks();
  [[nodiscard]] bool at_end() const { return pos_ >= in_.size(); }
  // Refuses anything but blanks after the value.
  [[nodiscard]] JsonRead<bool> expect_end();

  // Checks that a value starts here and opens with `opening` ('{', '[', '"');
  // otherwise an "invalid type" fault naming `expected`.
  [[nodiscard]] JsonRead<bool> expect_kind(char opening, std::string_view expected);
  // Whether the value here opens with `opening`; requires a value to start here.
  [[nodiscard]] bool opens_with(char opening) const { return !at_end() && in_[pos_] == opening; }
  // An "invalid type" fault for the value standing here.
  [[nodiscard]] JsonFault type_fault(std::string_view expected) const;

  // Steps into the '{' or '[' standing here.
  [[nodiscard]] JsonRead<bool> enter();
  // After enter() on '[': moves to the next element; false once ']' is read.
  [[nodiscard]] JsonRead<bool> next_element(bool& first);
  // After enter() on '{': the next member's name with its ':' read; nullopt
  // once '}' is read.
  [[nodiscard]] JsonRead<std::optional<std::string>> next_member(bool& first);

  [[nodiscard]] JsonRead<std::string> read_text(std::string_view expected);
  // Unsigned integers written without sign, fraction or exponent.
  [[nodiscard]] JsonRead<std::uint32_t> read_u32();
  [[nodiscard]] JsonRead<std::uint64_t> read_u64();
  // Any well-formed value, kept nowhere.
  [[nodiscard]] JsonRead<bool> skip_value();

  // Reads an array, each element with `read_one`.
  template <class T, class F>
  [[nodiscard]] JsonRead<std::vector<T>> read_list(F read_one) {
    auto k = expect_kind('[', "a sequence");
    if (!k) return std::unexpected(k.error());
    auto e = enter();
    if (!e) return std::unexpected(e.error());
    // The texts read are decrypted table text: short ones sit inside the
    // element objects, so each block left behind by growth is zeroed, and the
    // result is moved into a vector of its final size.
    std::vector<T, ZeroingAllocator<T>> items;
    for (bool first = true;;) {
      auto more = next_element(first);
      if (!more) return std::unexpected(more.error());
      if (!*more) break;
      auto item = read_one();
      if (!item) return std::unexpected(item.error());
      items.push_back(std::move(*item));
    }
    std::vector<T> result;
    result.reserve(items.size());
    for (T& item : items) result.push_back(std::move(item));
    return result;
  }

  // Bytes read so far.
  [[nodiscard]] std::size_t offset() const { return pos_; }
  // "{what} at line {} column {}".
  [[nodiscard]] std::string describe(const JsonFault& fault) const;

 private:
  [[nodiscard]] std::unexpected<JsonFault> fault(std::string what, std::size_t offset) const;
  [[nodiscard]] std::unexpected<JsonFault> fault_here(std::string what) const;
  // What arrays and objects share: past the ',' to the next item, or false
  // once `close` is read.
  [[nodiscard]] JsonRead<bool> next_item(bool& first, char close, std::string_view eof_fault,
                                         std::string_view separator_fault);
  [[nodiscard]] std::string_view kind_here() const;
  [[nodiscard]] bool starts_value() const;
  [[nodiscard]] JsonRead<char32_t> read_hex4();
  [[nodiscard]] JsonRead<bool> read_string(std::string* out);
  [[nodiscard]] JsonRead<bool> skip_literal(std::string_view word);

  struct NumberToken {
    std::string_view digits;  // integer part, without sign
    bool negative = false;
    bool integral = true;  // no fraction, no exponent
  };
  [[nodiscard]] JsonRead<NumberToken> read_number();

  template <class U>
  [[nodiscard]] JsonRead<U> read_unsigned(std::string_view expected);

  std::string_view in_;
  std::size_t pos_ = 0;
  int depth_ = 0;
};

}  // namespace vq::table::detail
