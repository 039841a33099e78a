#include "text_lines.h"

#include <string>

#include "text_decoding.h"
#include "vq/text/unicode.h"

namespace vq::office {
namespace {

std::string decoded_text(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xFE")) return utf16_to_utf8(bytes.substr(2), false);
  if (bytes.starts_with("\xFE\xFF")) return utf16_to_utf8(bytes.substr(2), true);
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  if (text::is_valid_utf8(bytes)) return std::string(bytes);
  // A file that is not UTF-8 is, on the machines our users work on, almost
  // always a Windows file in its Western code page.
  return windows_1252_to_utf8(bytes);
}

}  // namespace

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
  out.lines.emplace_back(view.substr(start));
  out.line_ends.emplace_back();
  return out;
}

}  // namespace vq::office
