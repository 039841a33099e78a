// Column and same-value findings of CSV files.
#include <algorithm>
#include <fmt/core.h>
#include <string>
#include <unordered_map>
#include <utility>

#include "analysis/block_detections.h"
#include "analysis/column_passes.h"
#include "analysis/column_findings.h"
#include "workbook/column_header.h"
#include "vq/detect/parallel.h"
#include "vq/office/csv_fields.h"
#include "vq/office/sheet_grid.h"
#include "vq/records/person_keys.h"
#include "vq/text/unicode.h"

namespace vq::office {
namespace {

using detect::Category;
using records::Detection;

// Field position -> the category its header names, and the reason of its
// findings, written once for the whole column.
using CsvColumns = std::unordered_map<std::size_t, std::pair<Category, records::SharedText>>;

std::string field_text(const std::vector<char32_t>& chars, const FieldRange& field) {
  return string_from_chars(std::span(chars).subspan(field.start, field.end - field.start));
}

CsvColumns classify_header(const records::Block& header, char32_t separator) {
  CsvColumns columns;
  const std::vector<char32_t> chars = line_characters(header.text);
  const std::vector<FieldRange> fields = split_csv_line(std::span<const char32_t>(chars), separator);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::string field = field_text(chars, fields[i]);
    if (const auto category = classify_column_header(field)) {
      columns.emplace(i, std::pair{*category, records::SharedText(fmt::format("Colonne « {} »", text::trim(field)))});
    }
  }
  return columns;
}

// A field of a sensitive column taken whole: its finding, still without
// id, and the engine's detections inside it that the finding replaces.
struct WholeField {
  Detection finding;
  std::vector<std::size_t> replaced;
};

// Each field of the sensitive columns of `line`: the engine's detections in
// it ticked with the column's reason, or, when part of the field would stay
// readable, the field taken whole (returned in the fields' order). Touches
// only the line's own detections, and changes nothing of `by_block`: the
// lines can be read on several threads at once.
// `chars` and `starts` are room the caller lends from one line to the next.
// The field is cut out of the line's own bytes (valid UTF-8, as every
// analysed block is).
std::vector<WholeField> read_line(const records::Block& line, const CsvColumns& columns, char32_t separator,
                                  std::vector<Detection>& detections, const DetectionsByBlock& by_block,
                                  std::vector<char32_t>& chars, std::vector<std::size_t>& starts) {
  chars.clear();
  starts.clear();
  for (std::size_t pos = 0; pos < line.text.size();) {
    starts.push_back(pos);
    chars.push_back(text::next_code_point(line.text, pos));
  }
  starts.push_back(line.text.size());
  std::vector<WholeField> out;
  // The fields do not overlap: a detection one field replaces, or the
  // finding it adds, never meets the next one, so the line's detections as
  // they were serve every field.
  const std::vector<std::size_t> own = by_block.of(line.index);
  const std::vector<FieldRange> fields = split_csv_line(std::span<const char32_t>(chars), separator);
  std::vector<std::size_t> overlapping;  // one field's at a time
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const auto column = columns.find(i);
    if (column == columns.end()) continue;
    const auto& [category, reason] = column->second;
    const FieldRange& range = fields[i];
    const std::string_view field =
        std::string_view(line.text).substr(starts[range.start], starts[range.end] - starts[range.start]);
    const std::string_view trimmed = text::trim(field);
    if (trimmed.empty()) continue;
    const auto lead = static_cast<std::size_t>(trimmed.data() - field.data());
    const std::size_t start = range.start + text::char_count(field.substr(0, lead));
    const std::size_t end = start + text::char_count(trimmed);
    overlapping.clear();
    for (const std::size_t d : own) {
      if (detections[d].char_start.value < end && start < detections[d].char_end.value) overlapping.push_back(d);
    }
    WholeField whole;
    if (!overlapping.empty()) {
      if (covers_letters_and_digits(line.text, {start, end}, ranges_of(detections, overlapping))) {
        tick_with_reason(detections, overlapping, reason);
        continue;
      }
      // Part of the field would stay readable: the field is taken whole, in
      // place of what lies inside it. A detection reaching into the next
      // field is kept for what it covers there.
      for (const std::size_t d : overlapping) {
        if (detections[d].char_start.value >= start && detections[d].char_end.value <= end) {
          whole.replaced.push_back(d);
        }
      }
    }
    whole.finding = value_finding(trimmed, line.index, category, reason);
    whole.finding.char_start = records::CharIndex{start};
    whole.finding.char_end = records::CharIndex{end};
    // Room for every sensitive field at the first, rather than moving the
    // records at each growth.
    if (out.empty()) out.reserve(columns.size());
    out.push_back(std::move(whole));
  }
  return out;
}

// Lines read at a time, and how many a thread should have at least.
constexpr std::size_t kLinesPerBatch = 4096;
constexpr std::size_t kLinesPerRange = 64;
constexpr std::size_t kLinesPerThread = 512;

// The header line: the file's first line that is not blank.
std::span<const records::Block>::iterator header_line(std::span<const records::Block> blocks) {
  return std::ranges::find_if(blocks, [](const records::Block& b) { return !text::trim(b.text).empty(); });
}

// At most one finding per field of a sensitive column.
std::size_t most_findings(std::span<const records::Block> blocks, std::span<const records::Block>::iterator header,
                          const CsvColumns& columns) {
  return static_cast<std::size_t>(blocks.end() - header) * columns.size();
}

void add_column_findings(std::span<const records::Block> blocks, char32_t separator,
                         std::vector<Detection>& detections) {
  const auto header = header_line(blocks);
  if (header == blocks.end()) return;
  const CsvColumns columns = classify_header(*header, separator);
  if (columns.empty()) return;
  // One allocation instead of a move of every record at each growth; none
  // when the caller reserved with most_csv_column_findings.
  detections.reserve(detections.size() + most_findings(blocks, header, columns));
  DetectionsByBlock by_block(detections);
  // The lines are read on a few threads, a batch at a time; the findings
  // they add are numbered and appended in the lines' order.
  std::uint32_t counter = 0;
  const std::span<const records::Block> lines(header + 1, blocks.end());
  std::vector<std::vector<WholeField>> read;
  std::vector<std::uint32_t> numbered_before;
  for (std::size_t first = 0; first < lines.size(); first += kLinesPerBatch) {
    const std::span<const records::Block> batch = lines.subspan(first, std::min(kLinesPerBatch, lines.size() - first));
    const std::size_t threads = detect::thread_count_for(batch.size(), kLinesPerThread);
    read.assign(batch.size(), {});
    detect::parallel_for(batch.size(), kLinesPerRange, threads, [&](std::size_t begin, std::size_t end) {
      std::vector<char32_t> chars;
      std::vector<std::size_t> starts;
      for (std::size_t i = begin; i < end; ++i) {
        read[i] = read_line(batch[i], columns, separator, detections, by_block, chars, starts);
      }
    });
    numbered_before.resize(batch.size());
    const std::uint32_t before = counter;
    for (std::size_t i = 0; i < batch.size(); ++i) {
      numbered_before[i] = counter;
      counter += static_cast<std::uint32_t>(read[i].size());
    }
    for (const std::vector<WholeField>& line : read) {
      for (const WholeField& whole : line) {
        for (const std::size_t d : whole.replaced) by_block.drop(d);
      }
    }
    // The findings go to their places in the room reserved above: line i's
    // after those of the lines before it, each line's in its own block.
    const std::size_t appended_at = detections.size();
    const std::size_t added = counter - before;
    if (detections.capacity() - appended_at >= added) {
      detect::prefault_pages(detections.data() + appended_at, added * sizeof(Detection), threads);
    }
    detections.resize(appended_at + added);
    by_block.make_room(detections.size(), blocks.size());
    detect::parallel_for(batch.size(), kLinesPerRange, threads, [&](std::size_t begin, std::size_t end) {
      for (std::size_t i = begin; i < end; ++i) {
        std::size_t at = appended_at + (numbered_before[i] - before);
        std::uint32_t n = numbered_before[i];
        for (WholeField& whole : read[i]) {
          whole.finding.id = fmt::format("b{}-k{}", batch[i].index + 1, ++n);
          detections[at] = std::move(whole.finding);
          by_block.place(at, batch[i].index);
          ++at;
        }
      }
    });
  }
  by_block.compact(detections);
}

}  // namespace

std::size_t most_csv_column_findings(std::span<const records::Block> blocks) {
  const auto header = header_line(blocks);
  if (header == blocks.end()) return 0;
  return most_findings(blocks, header, classify_header(*header, detect_csv_separator(blocks)));
}

records::Sheet add_csv_findings(std::span<const records::Block> blocks, std::vector<Detection>& detections) {
  const char32_t separator = detect_csv_separator(blocks);
  add_column_findings(blocks, separator, detections);
  analyse_column(blocks, detections);
  records::group_page_items(detections);
  return csv_sheet(blocks, separator);
}

}  // namespace vq::office
