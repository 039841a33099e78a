/*
 * Turns the decoded lines of a text or CSV document into one UTF-8 file in which pseudonyms give
 * way to their values. CSV lines pass one at a time through a line restorer, which cuts them into
 * fields and adds quotes where a value calls for them; any other text is joined with its line ends
 * and restored in a single call. Both roads add their counts and unknown pseudonyms to the same
 * RestoredFile, whose bytes are filled last.
 */
#include "restore/text_restore.h"

#include <algorithm>
#include <cstring>

#include "package/byte_copies.h"
#include "package/text_lines.h"
#include "vq/office/csv_fields.h"
#include "vq/text/unicode.h"

namespace vq::office {
namespace {

std::string doubled_quotes(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  for (const char c : text) {
    out.push_back(c);
    if (c == '"') out.push_back('"');
  }
  return out;
}

// The separator is a code point, so it is encoded before the search in the UTF-8 value. With ';'
// as separator, "a;b" needs quotes and "a,b" does not.
bool needs_quotes(std::string_view value, char32_t separator) {
  std::string sep;
  text::append_utf8(sep, separator);
  return value.find_first_of("\"\r\n") != std::string_view::npos || value.find(sep) != std::string_view::npos;
}

class CsvLineRestorer {
 public:
  CsvLineRestorer(const table::Restorer& restorer, char32_t separator, RestoredFile& totals)
      : restorer_(restorer), separator_(separator), totals_(totals) {}

  // Field ranges count characters, not bytes, hence the copy into code points. What lies between
  // two fields (separators and quotes) is carried over from `copied`: in `a;"b"` the fields are 0
  // to 1 and 3 to 4, so `;"` and the closing quote pass through untouched.
  std::string line(std::string_view line) {
    const std::vector<char32_t> chars = line_characters(line);
    std::string out;
    out.reserve(line.size());
    std::size_t copied = 0;
    for (const FieldRange& field : split_csv_line(std::span<const char32_t>(chars), separator_)) {
      out += string_from_chars(std::span(chars).subspan(copied, field.start - copied));
      // A quote opens a field only at the start of the line or right after a separator; elsewhere
      // it is ordinary text.
      const bool quoted = field.start > 0 && chars[field.start - 1] == U'"' &&
                          (field.start == 1 || chars[field.start - 2] == separator_);
      const std::string text = string_from_chars(std::span(chars).subspan(field.start, field.end - field.start));
      out += restored_field(text, quoted);
      copied = field.end;
    }
    out += string_from_chars(std::span(chars).subspan(copied));
    return out;
  }

 private:
  // In a quoted field the text around a match is already escaped, so only the value's own quotes
  // are doubled. In an unquoted field one value that needs quotes has the whole field wrapped at
  // the end: with ';' as separator, a field "x " plus the value "a;b" comes out as `"x a;b"`.
  // Matches must come in ascending order without overlap, since each copy starts at the end of the
  // last one.
  std::string restored_field(const std::string& text, bool quoted) {
    const std::vector<table::PseudonymMatch> matches = restorer_.find(text);
    if (matches.empty()) return text;
    std::string out;
    bool quote_field = false;
    std::size_t copied = 0;
    for (const table::PseudonymMatch& match : matches) {
      out.append(text, copied, match.start - copied);
      copied = match.end;
      const std::string_view written(text.data() + match.start, match.end - match.start);
      if (match.value == nullptr) {
        out += written;
        note_unknown(written);
        continue;
      }
      ++totals_.replaced;
      if (quoted) {
        out += doubled_quotes(*match.value);
      } else {
        quote_field = quote_field || needs_quotes(*match.value, separator_);
        out += *match.value;
      }
    }
    out.append(text, copied);
    if (!quote_field) return out;
    return '"' + doubled_quotes(out) + '"';
  }

  void note_unknown(std::string_view written) {
    // Listed once each, in the order they are first met.
    for (const std::string& listed : totals_.unknown) {
      if (listed == written) return;
    }
    totals_.unknown.emplace_back(written);
  }

  const table::Restorer& restorer_;
  char32_t separator_;
  RestoredFile& totals_;
};

}  // namespace

std::expected<RestoredFile, std::string> restore_text_lines(std::string_view source, const TextLines& text,
                                                            std::span<const records::Block> lines, bool csv,
                                                            const table::Restorer& restorer) {
  RestoredFile restored;
  std::string out;
  out.reserve(source.size() + 16);
  if (has_byte_order_mark(source) || (csv && text_encoding(source) != TextEncoding::Utf8)) out += "\xEF\xBB\xBF";
  // Bounds both loops by the shorter list, so neither is read past its end.
  const std::size_t count = std::min(text.lines.size(), text.line_ends.size());
  if (csv) {
    CsvLineRestorer line_restorer(restorer, detect_csv_separator(lines), restored);
    for (std::size_t i = 0; i < count; ++i) {
      out += line_restorer.line(text.lines[i]);
      out += text.line_ends[i];
    }
  } else {
    // One string for the whole text, so the restorer also sees what stands on both sides of a line
    // end.
    std::string whole;
    whole.reserve(source.size());
    for (std::size_t i = 0; i < count; ++i) {
      whole += text.lines[i];
      whole += text.line_ends[i];
    }
    auto outcome = restorer.restore(whole);
    if (!outcome) return std::unexpected(outcome.error());
    out += outcome->text;
    merge_restore_outcome(restored, *outcome);
  }
  restored.bytes = bytes_of(out);
  return restored;
}

}  // namespace vq::office
