// Column, same-value and sheet-name findings of workbooks and CSV files.
#include "column_passes.h"

#include <algorithm>
#include <fmt/core.h>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "cell_lookup.h"
#include "vq/office/cell_values.h"
#include "vq/office/column_findings.h"
#include "vq/office/column_header.h"
#include "vq/office/csv_fields.h"
#include "vq/office/sheet_grid.h"
#include "vq/office/workbook.h"
#include "vq/records/person_keys.h"
#include "vq/text/unicode.h"

namespace vq::office {
namespace {

using detect::Category;
using records::Detection;

// Character positions [first, second) in a block.
using Range = std::pair<std::size_t, std::size_t>;

// The detections of each block by their position in the list, so that a cell
// costs a lookup rather than a walk over every detection. A detection taken
// out stays in the list, marked, until compact() removes the marked ones.
class DetectionsByBlock {
 public:
  // Indexes the list as it stands. From then on each addition has to be reported through add(),
  // and nothing may be erased or reordered before compact(), since positions are the only link to
  // the detections.
  explicit DetectionsByBlock(const std::vector<Detection>& detections) {
    for (std::size_t i = 0; i < detections.size(); ++i) add(i, detections[i]);
  }

  // A detection without a block gets a mark slot but is not listed under any block, so of() does
  // not return it.
  void add(std::size_t position, const Detection& d) {
    if (dropped_.size() <= position) dropped_.resize(position + 1, false);
    if (d.block) by_block_[*d.block].push_back(position);
  }

  // The positions of the block's detections still in the list.
  std::vector<std::size_t> of(std::uint32_t block) const {
    // The result is a copy, so the caller can drop or append while walking it.
    std::vector<std::size_t> out;
    const auto it = by_block_.find(block);
    if (it == by_block_.end()) return out;
    for (const std::size_t i : it->second) {
      if (!dropped_[i]) out.push_back(i);
    }
    return out;
  }

  // Requires a position already passed to add(), which is what sizes `dropped_`.
  void drop(std::size_t position) { dropped_[position] = true; }

  // Moves the kept detections down over the dropped ones in their original order. With position 1
  // of four dropped, 2 and 3 become 1 and 2. The index is not updated, so this is the last call
  // made on it.
  void compact(std::vector<Detection>& detections) const {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < detections.size(); ++i) {
      if (i < dropped_.size() && dropped_[i]) continue;
      // The test avoids moving a detection onto itself while nothing has been dropped yet.
      if (kept != i) detections[kept] = std::move(detections[i]);
      ++kept;
    }
    detections.resize(kept);
  }

 private:
  std::unordered_map<std::uint32_t, std::vector<std::size_t>> by_block_;
  std::vector<bool> dropped_;
};

// Whether every letter and digit of the characters `field` of `text` lies in
// one of the ranges.
bool covers_letters_and_digits(std::string_view text, Range field, std::vector<Range> ranges) {
  // Sorted by start so that one forward walk over the text can take in the ranges as it reaches
  // them; `ranges` is a by-value copy for that reason.
  std::ranges::sort(ranges);
  std::size_t next = 0;
  std::size_t reach = 0;  // the furthest end of the ranges starting at or before p
  std::size_t p = 0;
  for (std::size_t pos = 0; pos < text.size() && p < field.second; ++p) {
    const char32_t c = text::next_code_point(text, pos);
    if (p < field.first) continue;
    // Keeping the maximum handles nested ranges: after [0, 9) and [2, 4), reach stays 9.
    for (; next < ranges.size() && ranges[next].first <= p; ++next) reach = std::max(reach, ranges[next].second);
    // Ends are exclusive. For "12 rue" with the range [0, 2), the digits pass, the blank needs no
    // cover, and 'r' at position 3 fails because reach is 2.
    if (text::is_alphanumeric(c) && reach <= p) return false;
  }
  // Also the answer for an empty field, or one made only of blanks and punctuation, even with no
  // range at all.
  return true;
}

// The result is in the order of the positions, not of the text; covers_letters_and_digits does its
// own sorting.
std::vector<Range> ranges_of(const std::vector<Detection>& detections, std::span<const std::size_t> positions) {
  std::vector<Range> ranges;
  ranges.reserve(positions.size());
  for (const std::size_t i : positions) ranges.emplace_back(detections[i].char_start.value, detections[i].char_end.value);
  return ranges;
}

// Used when the existing detections already hide the cell or field: they keep their category and
// extent, and only the unticked ones change.
void tick_with_reason(std::vector<Detection>& detections, std::span<const std::size_t> positions,
                      const std::string& reason) {
  for (const std::size_t i : positions) {
    // A detection that was already ticked keeps the reason it was ticked for.
    if (detections[i].enabled) continue;
    detections[i].enabled = true;
    detections[i].reason = reason;
  }
}

// Adds to the list and to the index together. The push comes first because the index records the
// position the detection has just taken; without the second step, later cells would not see it.
void append(std::vector<Detection>& detections, DetectionsByBlock& by_block, Detection d) {
  detections.push_back(std::move(d));
  by_block.add(detections.size() - 1, detections.back());
}

// One cell of a sensitive column, its text in block `b`.
void add_cell(std::uint32_t b, Category category, std::string reason, std::span<const records::Block> blocks,
              std::unordered_set<std::uint32_t>& covered, std::uint32_t& counter, std::vector<Detection>& detections,
              DetectionsByBlock& by_block) {
  // True only for a block free of detections at the start and not met before. The whole cell is
  // then taken directly, and the block is marked even if cell_finding gives nothing.
  if (covered.insert(b).second) {
    if (auto d = cell_finding(blocks[b], category, std::move(reason), ++counter)) {
      append(detections, by_block, std::move(*d));
    }
    return;
  }
  const std::vector<std::size_t> existing = by_block.of(b);
  const std::string& text = blocks[b].text;
  // A block reached again through another cell usually ends here, its whole-cell finding covering
  // everything, which prevents a duplicate.
  if (covers_letters_and_digits(text, {0, text::char_count(text)}, ranges_of(detections, existing))) {
    tick_with_reason(detections, existing, reason);
    return;
  }
  // What the engine found covers only part of the cell ("Lyon" in an
  // address): the rest would stay readable, so the whole cell is taken.
  for (const std::size_t i : existing) by_block.drop(i);
  // The new finding is appended after the dropped ones were marked, so a later visit to this block
  // sees only the new one.
  if (auto d = cell_finding(blocks[b], category, std::move(reason), ++counter)) {
    append(detections, by_block, std::move(*d));
  }
}

// Walks the data cells of each sensitive column, finds the block holding each cell's text and
// hands it to add_cell. Segment numbers serve as block indexes, so blocks must be numbered like
// the workbook's segments.
void add_column_findings(const Package& workbook, std::span<const records::Block> blocks,
                         std::vector<Detection>& detections) {
  const SegmentIndex index = build_segment_index(workbook.parts, workbook.segments);
  // Starts with the blocks that already carry detections, so that add_cell checks what those cover
  // before adding anything there.
  std::unordered_set<std::uint32_t> covered;
  for (const Detection& d : detections) {
    if (d.block) covered.insert(*d.block);
  }
  DetectionsByBlock by_block(detections);
  std::uint32_t counter = 0;
  for (const SensitiveColumns& record :
       find_sensitive_columns(workbook.parts, workbook.segments, workbook.sheets)) {
    const SheetEntry& sheet = workbook.sheets[record.sheet];
    if (!sheet.part) continue;
    const std::uint32_t part = *sheet.part;
    for (const CellElement& cell : parse_sheet_cells(workbook.parts[part].events)) {
      // The header row itself and whatever stands above it are not data of the column.
      if (cell.row <= record.header_row) continue;
      const auto column = record.columns.find(cell.column);
      if (column == record.columns.end()) continue;
      // Strings through their segment; numbers and formula results through
      // the segment the reader made of their cell.
      std::optional<std::uint32_t> segment = string_cell_segment(cell, part, index);
      if (!segment) segment = index.cell_segment(part, cell.reference);
      // A cell with no segment has no block, hence no text to take.
      if (!segment) continue;
      const auto& [category, header] = column->second;
      add_cell(*segment, category, fmt::format("Colonne « {} » de l'onglet « {} »", header, sheet.name), blocks,
               covered, counter, detections, by_block);
    }
  }
  // Done once after the last sheet: a block can be reached from several sheets, and the positions
  // must hold until then.
  by_block.compact(detections);
}

// The folded words of at least three characters of the ticked person names.
std::unordered_set<std::string> person_words(const std::vector<Detection>& detections) {
  // Only ticked names count, so a person detection that was left unticked does not cause a sheet
  // name to be proposed.
  std::unordered_set<std::string> words;
  for (const Detection& d : detections) {
    if (d.category != Category::personne || !d.enabled) continue;
    std::size_t pos = 0;
    const std::string_view t = d.text;
    while (pos < t.size()) {
      std::size_t word_start = pos;
      std::size_t word_end = pos;
      bool in_word = false;
      while (pos < t.size()) {
        const std::size_t at = pos;
        const bool blank = text::is_white_space(text::next_code_point(t, pos));
        if (blank && in_word) {
          // Steps back so that the blank ending this word is read again as the leading blank of
          // the next round.
          pos = at;
          break;
        }
        if (!blank && !in_word) word_start = at;
        in_word = in_word || !blank;
        word_end = pos;
      }
      // Only white space was left, so there is no further word.
      if (!in_word) break;
      std::string folded = text::fold_text(t.substr(word_start, word_end - word_start));
      // Measured on the folded form, the one add_sheet_name_findings compares. Words of one or two
      // characters would match too many sheet name tokens.
      if (text::char_count(folded) >= 3) words.insert(std::move(folded));
    }
  }
  return words;
}

// The runs of letters, digits and '-' of a sheet name.
std::vector<std::string_view> name_tokens(std::string_view name) {
  std::vector<std::string_view> tokens;
  std::size_t start = 0;
  bool in_token = false;
  for (std::size_t pos = 0; pos < name.size();) {
    const std::size_t at = pos;
    const char32_t c = text::next_code_point(name, pos);
    const bool part = c == U'-' || text::is_alphanumeric(c);
    if (part && !in_token) start = at;
    // The character just read is not part of the token, so the cut is made at its first byte.
    // "Paie (Martin)" gives "Paie" and "Martin"; '-' does not split, which lets a hyphenated name
    // match the same word from person_words.
    if (!part && in_token) tokens.push_back(name.substr(start, at - start));
    in_token = part;
  }
  if (in_token) tokens.push_back(name.substr(start));
  return tokens;
}

void add_sheet_name_findings(const Package& workbook, std::span<const records::Block> blocks,
                             std::vector<Detection>& detections) {
  // The blocks from this index on are the sheet names, one per sheet in order. Requires at least
  // segments plus sheets blocks.
  const auto first = static_cast<std::uint32_t>(workbook.segments.size());
  std::unordered_map<std::uint32_t, std::vector<std::size_t>> on_names;
  for (std::size_t i = 0; i < detections.size(); ++i) {
    if (detections[i].block && *detections[i].block >= first) on_names[*detections[i].block].push_back(i);
  }
  // Taken from the list before the loop appends to it, so a sheet name added here brings no new
  // words for the next ones.
  const std::unordered_set<std::string> words = person_words(detections);
  for (std::uint32_t k = 0; k < workbook.sheets.size(); ++k) {
    const std::uint32_t b = first + k;
    std::string note = fmt::format(
        "Nom de l'onglet : s'il est retenu, l'onglet est renommé à l'export (« Onglet {} » en masquage, avec son "
        "pseudonyme en pseudonymisation)",
        k + 1);
    if (const auto found = on_names.find(b); found != on_names.end()) {
      // Positions gathered before the loop remain right because the loop only appends. The note
      // replaces the earlier reason on ticked and unticked detections alike.
      for (const std::size_t i : found->second) detections[i].reason = note;
      continue;
    }
    const std::vector<std::string_view> tokens = name_tokens(blocks[b].text);
    const bool names_person = std::ranges::any_of(
        tokens, [&](std::string_view token) { return words.contains(text::fold_text(token)); });
    if (!names_person) continue;
    if (auto d = cell_finding(blocks[b], Category::personne, std::move(note), k + 1)) {
      // Both parts count from 1: with 10 segments, the third sheet is block 12 and gets "b13-o3".
      d->id = fmt::format("b{}-o{}", b + 1, k + 1);
      detections.push_back(std::move(*d));
    }
  }
}

}  // namespace

// Each step works on the list left by the one before. Sheet names follow the column findings
// because they look for person names ticked by then, and grouping closes the sequence so that it
// receives the additions of all the others.
void add_workbook_findings(const Package& workbook, std::span<const records::Block> blocks,
                           std::vector<Detection>& detections) {
  add_column_findings(workbook, blocks, detections);
  analyse_column(blocks, detections);
  add_sheet_name_findings(workbook, blocks, detections);
  records::group_page_items(detections);
}

// Treats each block as one line of the file. Columns are judged sensitive from the header line
// alone, then the matching field of every later line is taken, ticked or left as already covered.
// Returns the sheet built with the same separator that split the fields.
records::Sheet add_csv_findings(std::span<const records::Block> blocks, std::vector<Detection>& detections) {
  const char32_t separator = detect_csv_separator(blocks);
  // Blank lines before the header are skipped; when every line is blank no column work is done.
  const auto header = std::ranges::find_if(blocks, [](const records::Block& b) { return !text::trim(b.text).empty(); });
  if (header != blocks.end()) {
    std::unordered_map<std::size_t, std::pair<Category, std::string>> columns;
    const std::vector<char32_t> header_chars = line_characters(header->text);
    const std::vector<FieldRange> header_fields = split_csv_line(std::span<const char32_t>(header_chars), separator);
    for (std::size_t i = 0; i < header_fields.size(); ++i) {
      const std::string field = string_from_chars(
          std::span(header_chars).subspan(header_fields[i].start, header_fields[i].end - header_fields[i].start));
      if (const auto category = classify_column_header(field)) {
        // Keyed by the field's place in the line, so a data line is matched by position: a shorter
        // line lacks the column, and fields beyond the header have none.
        columns.emplace(i, std::pair{*category, std::string(text::trim(field))});
      }
    }
    if (!columns.empty()) {
      DetectionsByBlock by_block(detections);
      std::uint32_t counter = 0;
      for (auto line = header + 1; line != blocks.end(); ++line) {
        const std::vector<char32_t> chars = line_characters(line->text);
        const std::vector<FieldRange> fields = split_csv_line(std::span<const char32_t>(chars), separator);
        for (std::size_t i = 0; i < fields.size(); ++i) {
          const auto column = columns.find(i);
          if (column == columns.end()) continue;
          const std::string field =
              string_from_chars(std::span(chars).subspan(fields[i].start, fields[i].end - fields[i].start));
          const std::string_view trimmed = text::trim(field);
          if (trimmed.empty()) continue;
          // Bytes skipped by the trim, obtained from the two views of the same string. They are
          // then counted as characters, since a white space may take several bytes.
          const auto lead = static_cast<std::size_t>(trimmed.data() - field.data());
          const std::size_t start = fields[i].start + text::char_count(std::string_view(field).substr(0, lead));
          // For a field at [3, 10) holding " Paris ", one leading blank gives start 4 and five
          // characters give end 9, both positions in the line.
          const std::size_t end = start + text::char_count(trimmed);
          const auto& [category, header_text] = column->second;
          std::string reason = fmt::format("Colonne « {} »", header_text);
          std::vector<std::size_t> overlapping;
          for (const std::size_t d : by_block.of(line->index)) {
            // Half-open ranges: a detection ending at 4 only touches a field starting at 4 and is
            // not counted as overlapping.
            if (detections[d].char_start.value < end && start < detections[d].char_end.value) overlapping.push_back(d);
          }
          if (!overlapping.empty()) {
            // Judged over the trimmed field, not the whole line, as the other fields have their
            // own columns.
            if (covers_letters_and_digits(line->text, {start, end}, ranges_of(detections, overlapping))) {
              tick_with_reason(detections, overlapping, reason);
              continue;
            }
            // Part of the field would stay readable: the field is taken
            // whole, in place of what lies inside it. A detection reaching
            // into the next field is kept for what it covers there.
            for (const std::size_t d : overlapping) {
              // For a field at [4, 9), a detection at [5, 9) is dropped and one at [6, 12) stays.
              if (detections[d].char_start.value >= start && detections[d].char_end.value <= end) by_block.drop(d);
            }
          }
          // A temporary block limited to the trimmed field, so that cell_finding does not take the
          // rest of the line.
          const records::Block cell{line->index, {}, std::string(trimmed)};
          if (auto d = cell_finding(cell, category, std::move(reason), ++counter)) {
            // The counter was already advanced by the call above. Line index 3 with the counter at
            // 7 gives "b4-k7".
            d->id = fmt::format("b{}-k{}", line->index + 1, counter);
            // The finding was made on the field alone, so its positions are replaced by those in
            // the line, the unit the overlap test and the other detections of the block use.
            d->char_start = records::CharIndex{start};
            d->char_end = records::CharIndex{end};
            append(detections, by_block, std::move(*d));
          }
        }
      }
      // Must precede the steps below, which take the plain list and know nothing of the dropped
      // marks.
      by_block.compact(detections);
    }
  }
  analyse_column(blocks, detections);
  records::group_page_items(detections);
  return csv_sheet(blocks, separator);
}

}  // namespace vq::office
