// CSV fields by character position. Quotes are read as RFC 4180 writes
// them but nothing is unescaped: a field's range is always the line's own
// characters, so that it can stand as the range of a finding in its line.
#include <algorithm>
#include <array>

#include "vq/office/csv_fields.h"
#include "vq/text/unicode.h"

namespace vq::office {
namespace {

constexpr char32_t kQuote = U'"';

// In order of precedence on equal counts, lowest first.
constexpr std::array<char32_t, 4> kSeparators = {U';', U',', U'\t', U'|'};

}  // namespace

std::vector<char32_t> line_characters(std::string_view line) {
  std::vector<char32_t> chars;
  chars.reserve(line.size());
  for (std::size_t pos = 0; pos < line.size();) chars.push_back(text::next_code_point(line, pos));
  return chars;
}

std::string string_from_chars(std::span<const char32_t> characters) {
  std::string out;
  out.reserve(characters.size());
  for (const char32_t c : characters) text::append_utf8(out, c);
  return out;
}

namespace {

// The separator of the first record of `lines` that is not blank; `text_of`
// gives a line's text.
template <typename Line, typename TextOf>
char32_t first_record_separator(std::span<const Line> lines, TextOf text_of) {
  for (const Line& entry : lines) {
    const std::string_view line = text_of(entry);
    if (text::trim(line).empty()) continue;
    std::array<std::size_t, kSeparators.size()> counts{};
    bool quoted = false;
    for (std::size_t pos = 0; pos < line.size();) {
      const char32_t c = text::next_code_point(line, pos);
      // A record that runs over several lines is judged on its first line.
      if (c == U'\n') break;
      if (c == kQuote) {
        quoted = !quoted;
        continue;
      }
      if (quoted) continue;
      for (std::size_t i = 0; i < kSeparators.size(); ++i) {
        if (c == kSeparators[i]) ++counts[i];
      }
    }
    std::size_t best = 0;
    for (std::size_t i = 1; i < kSeparators.size(); ++i) {
      if (counts[i] >= counts[best]) best = i;
    }
    return counts[best] == 0 ? U';' : kSeparators[best];
  }
  return U';';
}

}  // namespace

char32_t detect_csv_separator(std::span<const records::Block> lines) {
  return first_record_separator(lines, [](const records::Block& line) -> std::string_view { return line.text; });
}

char32_t detect_csv_separator(std::span<const std::string> lines) {
  return first_record_separator(lines, [](const std::string& line) -> std::string_view { return line; });
}

std::vector<FieldRange> split_csv_line(std::span<const char32_t> line, char32_t separator) {
  std::vector<FieldRange> fields;
  const std::size_t n = line.size();
  const auto find_separator = [&](std::size_t from) {
    while (from < n && line[from] != separator) ++from;
    return from;
  };
  std::size_t p = 0;
  while (true) {
    if (p >= n) {
      fields.push_back({p, p});
      return fields;
    }
    std::size_t s = 0;
    if (line[p] == kQuote) {
      std::size_t k = p + 1;
      while (k < n) {
        if (line[k] == kQuote) {
          if (k + 1 < n && line[k + 1] == kQuote) {
            k += 2;
            continue;
          }
          break;
        }
        ++k;
      }
      fields.push_back({p + 1, k});
      // What stands between the closing quote and the separator belongs to
      // no field.
      s = find_separator(std::min(k + 1, n));
    } else {
      s = find_separator(p);
      fields.push_back({p, s});
    }
    if (s >= n) return fields;
    if (s + 1 == n) {
      fields.push_back({n, n});
      return fields;
    }
    p = s + 1;
  }
}

std::vector<FieldRange> split_csv_line(std::string_view line, char32_t separator) {
  return split_csv_line(std::span<const char32_t>(line_characters(line)), separator);
}

}  // namespace vq::office
