// A compact JSON writer straight into one growing text buffer: no document
// tree, no blank outside strings. Every answer sent to the interface and
// every JSON line of the development tools goes through it, so that strings
// and numbers are spelt one way everywhere.
//
// Strings get the short escapes for '"', '\\', \b \t \n \f \r and \u00xx for
// the other control characters; everything else, '/' and non-ASCII included,
// is copied as UTF-8 (a text that is not valid UTF-8 has its faulty
// sequences replaced by U+FFFD, so the output is always valid JSON). A
// 32-bit float is written with the shortest digits that read back as the
// same float: in fixed notation from 1e-6 up to below 1e13, with ".0" when
// whole (12.0, 0.000001, 123456790.0), otherwise as mantissa, "e" and
// exponent without "+" or leading zeros (1e-7, 1e13, 3.4028235e38); an
// infinity or a NaN is written null.
//
// A JsonWriter is a plain value used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vq::records {

class JsonWriter {
 public:
  static constexpr std::size_t kInitialCapacity = 128;

  JsonWriter() { out_.reserve(kInitialCapacity); }

  // Structure. A value after another value of the same array, or a key
  // after another member, gets its comma here.
  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  // Requires: inside an object, and the previous member has its value.
  void key(std::string_view name);

  // Values.
  void string(std::string_view text);
  void number(std::uint64_t value);
  void number(float value);
  void boolean(bool value);
  void null();
  // The text, or null when there is none.
  void string_or_null(std::optional<std::string_view> text);
  // An already written JSON value, copied as it is; also several, separated
  // by commas, as elements of the array being written.
  // Requires: `json` is one complete, compact JSON value, or such values
  // separated by commas inside an array.
  void raw(std::string_view json);

  // Compact JSON text known at compile time, copied as it is, with no comma
  // of the writer's own: the keys and the fixed members of a record written
  // a million times, spelt out with their commas and colons. `value_last`
  // says whether the text ends with a value (a comma comes before what
  // follows) or with a key or an opening (none does).
  void verbatim(std::string_view json, bool value_last) {
    out_ += json;
    needs_comma_ = value_last;
  }

  // Room for `bytes` more, so that a large text about to be written is not
  // moved at each growth; what is reserved and never written costs no
  // memory the process touches.
  void reserve_more(std::size_t bytes) { out_.reserve(out_.size() + bytes); }

  [[nodiscard]] const std::string& text() const { return out_; }
  [[nodiscard]] std::string take() { return std::move(out_); }

 private:
  void separate();

  std::string out_;
  bool needs_comma_ = false;
};

// The float's JSON form as described above, "null" for a non-finite one.
[[nodiscard]] std::string float_json(float value);

// Appends `text` as a JSON string, quotes included.
void append_json_string(std::string& out, std::string_view text);

}  // namespace vq::records
