/*
 * Decides which of three encodings a text file uses, decodes it to UTF-8 and cuts it into lines,
 * with the terminators kept in a parallel list. Joining both lists in step gives back the decoded
 * text.
 */
#include "text_lines.h"

#include <string>

#include "text_decoding.h"
#include "vq/text/unicode.h"

namespace vq::office {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

std::string decoded_text(std::string_view bytes) {
  const TextEncoding encoding = text_encoding(bytes);
  // Two marks lead here, so one that is not FE FF means little-endian.
  if (encoding == TextEncoding::Utf16) return utf16_to_utf8(bytes.substr(2), bytes.starts_with("\xFE\xFF"));
  if (bytes.starts_with(kUtf8Mark)) bytes.remove_prefix(kUtf8Mark.size());
  if (encoding == TextEncoding::Utf8) return std::string(bytes);
  return windows_1252_to_utf8(bytes);
}

}  // namespace

TextEncoding text_encoding(std::string_view bytes) {
  // Neither 0xFF nor 0xFE can occur in valid UTF-8, so this test takes no valid UTF-8 file.
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) return TextEncoding::Utf16;
  if (bytes.starts_with(kUtf8Mark)) bytes.remove_prefix(kUtf8Mark.size());
  // A file that is not UTF-8 is, on the machines our users work on, almost
  // always a Windows file in its Western code page.
  return text::is_valid_utf8(bytes) ? TextEncoding::Utf8 : TextEncoding::Windows1252;
}

bool has_byte_order_mark(std::string_view bytes) {
  return bytes.starts_with(kUtf8Mark) || text_encoding(bytes) == TextEncoding::Utf16;
}

TextLines read_text_lines(std::string_view bytes) {
  const std::string text = decoded_text(bytes);
  const std::string_view view = text;
  TextLines out;
  std::size_t start = 0;
  while (true) {
    const std::size_t feed = view.find('\n', start);
    if (feed == std::string_view::npos) break;
    std::string_view line = view.substr(start, feed - start);
    if (line.ends_with('\r')) {
      line.remove_suffix(1);
      out.line_ends.emplace_back("\r\n");
    } else {
      out.line_ends.emplace_back("\n");
    }
    out.lines.emplace_back(line);
    start = feed + 1;
  }
  // The rest after the last line feed is a line too, even when empty, with an empty terminator:
  // "a\n" gives "a" and "". A '\r' without '\n' stays inside its line.
  out.lines.emplace_back(view.substr(start));
  out.line_ends.emplace_back();
  return out;
}

}  // namespace vq::office
