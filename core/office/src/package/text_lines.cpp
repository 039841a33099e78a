#include "package/text_lines.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "package/text_decoding.h"
#include "vq/office/csv_fields.h"
#include "vq/text/unicode.h"

namespace vq::office {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

std::string decoded_text(std::string_view bytes) {
  const TextEncoding encoding = text_encoding(bytes);
  if (encoding == TextEncoding::Utf16) return utf16_to_utf8(bytes.substr(2), bytes.starts_with("\xFE\xFF"));
  if (bytes.starts_with(kUtf8Mark)) bytes.remove_prefix(kUtf8Mark.size());
  if (encoding == TextEncoding::Utf8) return std::string(bytes);
  return windows_1252_to_utf8(bytes);
}

// Appends the record [start, end) of `text` and the terminator that follows
// it (the line feed at `end`, or none at the end of the text).
void append_record(std::string_view text, std::size_t start, std::size_t end, TextLines& out) {
  std::string_view record = text.substr(start, end - start);
  if (end >= text.size()) {
    out.lines.emplace_back(record);
    out.line_ends.emplace_back();
  } else if (record.ends_with('\r')) {
    record.remove_suffix(1);
    out.lines.emplace_back(record);
    out.line_ends.emplace_back("\r\n");
  } else {
    out.lines.emplace_back(record);
    out.line_ends.emplace_back("\n");
  }
}

// The separator of the first line with visible text, as the CSV readers
// find it in the first block.
char32_t first_line_separator(std::string_view text) {
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t feed = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, feed - start);
    if (!text::trim(line).empty()) {
      const records::Block block{0, {}, std::string(line)};
      return detect_csv_separator(std::span(&block, 1));
    }
    start = feed + 1;
  }
  return U';';
}

// The end of the record that starts at `start`: the line feed that ends it
// outside quotes, the text's size, or npos when a quoted field is still open
// at the end of the text. Fields are read as split_csv_line reads them: a
// quote opens a field only where it stands first.
std::size_t record_end(std::string_view text, std::size_t start, char separator) {
  enum class State { FieldStart, Unquoted, Quoted, AfterQuote };
  State state = State::FieldStart;
  for (std::size_t i = start; i < text.size(); ++i) {
    const char c = text[i];
    if (state == State::Quoted) {
      if (c != '"') continue;
      if (i + 1 < text.size() && text[i + 1] == '"') {
        ++i;
      } else {
        state = State::AfterQuote;
      }
      continue;
    }
    if (c == '\n') return i;
    if (c == separator) {
      state = State::FieldStart;
    } else if (state == State::FieldStart) {
      state = c == '"' ? State::Quoted : State::Unquoted;
    }
  }
  return state == State::Quoted ? std::string_view::npos : text.size();
}

TextLines cut_lines(std::string_view view) {
  TextLines out;
  std::size_t start = 0;
  while (true) {
    const std::size_t feed = view.find('\n', start);
    if (feed == std::string_view::npos) break;
    append_record(view, start, feed, out);
    start = feed + 1;
  }
  append_record(view, start, view.size(), out);
  return out;
}

}  // namespace

TextEncoding text_encoding(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) return TextEncoding::Utf16;
  if (bytes.starts_with(kUtf8Mark)) bytes.remove_prefix(kUtf8Mark.size());
  // A file that is not UTF-8 is, on the machines our users work on, almost
  // always a Windows file in its Western code page.
  return text::is_valid_utf8(bytes) ? TextEncoding::Utf8 : TextEncoding::Windows1252;
}

bool has_byte_order_mark(std::string_view bytes) {
  return bytes.starts_with(kUtf8Mark) || text_encoding(bytes) == TextEncoding::Utf16;
}

TextLines read_text_lines(std::string_view bytes) { return cut_lines(decoded_text(bytes)); }

TextLines read_csv_records(std::string_view bytes) {
  const std::string text = decoded_text(bytes);
  const std::string_view view = text;
  // Every separator is ASCII, so the records can be cut on bytes.
  const char separator = static_cast<char>(first_line_separator(view));
  TextLines out;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = record_end(view, start, separator);
    if (end == std::string_view::npos) {
      TextLines rest = cut_lines(view.substr(start));
      out.lines.insert(out.lines.end(), std::make_move_iterator(rest.lines.begin()),
                       std::make_move_iterator(rest.lines.end()));
      out.line_ends.insert(out.line_ends.end(), std::make_move_iterator(rest.line_ends.begin()),
                           std::make_move_iterator(rest.line_ends.end()));
      return out;
    }
    append_record(view, start, end, out);
    if (end >= view.size()) return out;
    start = end + 1;
  }
}

}  // namespace vq::office
