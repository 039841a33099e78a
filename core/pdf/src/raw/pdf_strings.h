// The strings of PDF data read as text a reader could show: literal strings
// with their escapes undone and hex strings turned into bytes (ISO 32000-1,
// 7.3.4), the pieces of one array (a TJ operand) joined, each then read in
// every encoding a PDF string may be written in — UTF-16 with or without a
// byte order mark, big- or little-endian, UTF-8, PDFDocEncoding (Latin-1 for
// most letters) —, and XML character references undone for XMP packets.
// The export verification searches these readings, the cleanup of saved
// files blanks the strings whose readings name a removed value.
//
// A StringScanner is used by one thread at a time; the free functions are
// pure, any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vq::pdf {

// Undoes the escapes of a literal string's inside (between its outer
// parentheses): \n \r \t \b \f \( \) \\, one to three octal digits, a
// backslash before a line break (no byte), and an unescaped CR or CR LF read
// as LF.
[[nodiscard]] std::string literal_string_bytes(std::string_view inside);

// The bytes of a hex string's inside (between < and >): white space passed
// over, an odd last digit read as followed by 0. Absent on any other byte.
[[nodiscard]] std::optional<std::string> hex_string_bytes(std::string_view inside);

// Valid UTF-8 sequences as they are, every other byte as the PDFDocEncoding
// character it stands for (Latin-1 above 0xA0).
[[nodiscard]] std::string utf8_or_pdfdoc(std::string_view bytes);

// UTF-16 units, pairs of bytes in the given order, as UTF-8; an odd last
// byte is ignored and unpaired surrogates become U+FFFD.
[[nodiscard]] std::string utf16_text(std::string_view bytes, bool big_endian);

// Appends to `out` every reading of a string's bytes, each followed by a line
// feed: by its byte order mark when it has one (UTF-16 either way, UTF-8),
// else as UTF-8 or PDFDocEncoding and, when it holds any byte outside
// printable ASCII in an even count, as UTF-16 both ways.
void append_string_readings(std::string_view bytes, std::string& out);

// The text with XML's predefined entities and numeric character references
// replaced; unknown or ill-formed references stay as they are.
[[nodiscard]] std::string xml_references_decoded(std::string_view text);

// Finds the strings of PDF data handed to it in parts of any size: each
// string, or all the strings of one array joined, goes to `take` as bytes,
// together with whether the data shows it as it is (a literal string of
// printable ASCII without escapes, alone), which a search of the data itself
// already reads. Comments are passed over; "<<" and ">>" are no strings.
class StringScanner {
 public:
  using Take = std::function<void(std::string_view bytes, bool shown_as_is)>;
  explicit StringScanner(Take take) : take_(std::move(take)) {}
  void feed(std::string_view part);
  // A string or array left open at the end is handed over as it stands.
  void finish();

 private:
  enum class Mode : std::uint8_t { normal, comment, literal, hex };
  void end_string();
  void end_group();

  Take take_;
  Mode mode_ = Mode::normal;
  int array_depth_ = 0;
  int paren_depth_ = 0;
  int escape_ = 0;          // 0 none, 1 after a backslash, 2..4 in octal digits
  unsigned octal_ = 0;
  bool after_cr_ = false;   // an unescaped CR, whose LF is not a second break
  bool pending_lt_ = false; // a '<' at the end of a part
  int hex_high_ = -1;
  bool plain_ = true;       // the current string reads as it is written
  int strings_in_group_ = 0;
  bool group_plain_ = false;
  std::string string_;
  std::string group_;
};

}  // namespace vq::pdf
