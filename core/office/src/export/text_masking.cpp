/*
 * Rebuilds a text file in a single pass over its lines, appending each one and its terminator to
 * one output string. A line without replacements is copied as it is. Any other line is wrapped as
 * a lone run, so that the run editor can apply its ranges. For CSV those ranges are first cut to
 * the fields of the line.
 */
#include "export/text_masking.h"

#include <algorithm>

#include "package/text_lines.h"
#include "vq/office/csv_fields.h"

namespace vq::office {
namespace {

// The replacement cut at the field bounds of its line: the first part takes
// the text, the others are emptied, what lies between fields stays.
std::vector<RangeReplacement> within_fields(std::string_view line, char32_t separator,
                                            std::span<const RangeReplacement> replacements) {
  const std::vector<FieldRange> fields = split_csv_line(line, separator);
  std::vector<RangeReplacement> out;
  for (const RangeReplacement& replacement : replacements) {
    bool first = true;
    for (const FieldRange& field : fields) {
      const std::size_t start = std::max(replacement.start, field.start);
      const std::size_t end = std::min(replacement.end, field.end);
      // Fields the range misses, and empty ones, leave nothing to replace. With fields 0-5 and
      // 6-10, a replacement of 3-8 becomes 3-5 with the text and 6-8 emptied, and the separator at
      // 5 stays.
      if (start >= end) continue;
      out.push_back({start, end, first ? replacement.text : std::string()});
      first = false;
    }
  }
  return out;
}

}  // namespace

std::string mask_text_lines(std::string_view source, const TextLines& text, const BlockReplacements& replacements,
                            bool csv) {
  const char32_t separator = csv ? detect_csv_separator(text.lines) : U'\0';
  std::string out;
  out.reserve(source.size() + 16);
  if (has_byte_order_mark(source) || (csv && text_encoding(source) != TextEncoding::Utf8)) out += "\xEF\xBB\xBF";
  for (std::size_t i = 0; i < text.lines.size(); ++i) {
    const std::string& line = text.lines[i];
    const auto found = replacements.find(static_cast<std::uint32_t>(i));
    if (found == replacements.end()) {
      out += line;
    } else {
      const std::vector<TextPiece> run = {TextPiece{TextPiece::Kind::Run, 0, line}};
      RunEdits edits;
      if (csv) {
        distribute_range_edits(run, within_fields(line, separator, found->second), edits);
      } else {
        distribute_range_edits(run, found->second, edits);
      }
      const auto edited = edits.find(0);
      // The line is the only run, so its edit, if there is one, is under key 0.
      out += edited != edits.end() ? edited->second : line;
    }
    out += text.line_ends[i];
  }
  return out;
}

}  // namespace vq::office
