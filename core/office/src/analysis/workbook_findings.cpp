// Column, same-value and sheet-name findings of workbooks.
#include <algorithm>
#include <fmt/core.h>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "analysis/block_detections.h"
#include "workbook/cell_lookup.h"
#include "analysis/column_passes.h"
#include "vq/office/cell_values.h"
#include "analysis/column_findings.h"
#include "workbook/workbook.h"
#include "vq/records/person_keys.h"
#include "vq/text/unicode.h"

namespace vq::office {
namespace {

using detect::Category;
using records::Detection;

// One cell of a sensitive column, its text in block `b`.
void add_cell(std::uint32_t b, Category category, records::SharedText reason, std::span<const records::Block> blocks,
              std::unordered_set<std::uint32_t>& covered, std::uint32_t& counter, std::vector<Detection>& detections,
              DetectionsByBlock& by_block) {
  // The insert succeeds only for a block that had no detection at the start and that no earlier
  // cell reached, so the whole cell is taken without looking for overlaps. Several cells can lead
  // to one block; the later ones go on below.
  if (covered.insert(b).second) {
    if (auto d = cell_finding(blocks[b], category, std::move(reason), ++counter)) {
      by_block.append(detections, std::move(*d));
    }
    return;
  }
  const std::vector<std::size_t> existing = by_block.of(b);
  const std::string& text = blocks[b].text;
  // With no detection on a text that holds a letter or digit this is false, and nothing needs
  // dropping below. Once a finding spans the whole cell it is true, so another visit only ticks.
  if (covers_letters_and_digits(text, {0, text::char_count(text)}, ranges_of(detections, existing))) {
    tick_with_reason(detections, existing, reason);
    return;
  }
  // What the engine found covers only part of the cell ("Lyon" in an
  // address): the rest would stay readable, so the whole cell is taken.
  for (const std::size_t i : existing) by_block.drop(i);
  // The counter moves on even when cell_finding gives nothing: ordinals may have gaps but are not
  // reused.
  if (auto d = cell_finding(blocks[b], category, std::move(reason), ++counter)) {
    by_block.append(detections, std::move(*d));
  }
}

// Applies the cells in the order gather_column_cells listed them, so that the first column to add
// a finding on a block sets its category. Requires blocks numbered like the segments of the
// gathered workbook, as a segment number is used directly as a block index.
void add_column_findings(const ColumnCells& gathered, std::span<const records::Block> blocks,
                         std::vector<Detection>& detections) {
  std::unordered_set<std::uint32_t> covered;
  for (const Detection& d : detections) {
    if (d.block) covered.insert(*d.block);
  }
  DetectionsByBlock by_block(detections);
  std::uint32_t counter = 0;
  for (const ColumnCell& cell : gathered.cells) {
    add_cell(cell.segment, cell.category, gathered.reasons[cell.reason], blocks, covered, counter, detections,
             by_block);
  }
  // Dropped entries stay in the list until here so that the positions held by by_block remain
  // valid; after this call they no longer are.
  by_block.compact(detections);
}

// The folded words of at least three characters of the ticked person names.
std::unordered_set<std::string> person_words(const std::vector<Detection>& detections) {
  std::unordered_set<std::string> words;
  for (const Detection& d : detections) {
    if (d.category != Category::personne || !d.enabled) continue;
    // Its words between runs of white space, joined by single blanks.
    const std::string spaced = text::single_spaced(d.text);
    std::string_view rest = spaced;
    while (!rest.empty()) {
      const std::size_t blank = rest.find(' ');
      // When no blank is left, find gives npos and substr takes the whole remainder, which is the
      // last word.
      std::string folded = text::fold_text(rest.substr(0, blank));
      // The length is counted after folding. In "Jo Martin" the two-character word is left out, so
      // that it cannot match a short token of a sheet name.
      if (text::char_count(folded) >= 3) words.insert(std::move(folded));
      rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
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
    // The token ends before the current character: "Paie (Martin)" gives "Paie" and "Martin",
    // while "Jean-Pierre" stays in one piece. The tokens are views, so the name must outlive them.
    if (!part && in_token) tokens.push_back(name.substr(start, at - start));
    in_token = part;
  }
  if (in_token) tokens.push_back(name.substr(start));
  return tokens;
}

void add_sheet_name_findings(const Package& workbook, std::span<const records::Block> blocks,
                             std::vector<Detection>& detections) {
  // Blocks holding sheet names follow those of the segments, in sheet order: with 10 segments, the
  // name of the second sheet is block 11.
  const auto first = static_cast<std::uint32_t>(workbook.segments.size());
  std::unordered_map<std::uint32_t, std::vector<std::size_t>> on_names;
  for (std::size_t i = 0; i < detections.size(); ++i) {
    if (detections[i].block && *detections[i].block >= first) on_names[*detections[i].block].push_back(i);
  }
  // Gathered before the loop, so a finding the loop adds for one sheet name contributes no words
  // to the sheets after it.
  const std::unordered_set<std::string> words = person_words(detections);
  for (std::uint32_t k = 0; k < workbook.sheets.size(); ++k) {
    const std::uint32_t b = first + k;
    const records::SharedText note = fmt::format(
        "Nom de l'onglet : s'il est retenu, l'onglet est renommé à l'export (« Onglet {} » en masquage, avec son "
        "pseudonyme en pseudonymisation)",
        k + 1);
    if (const auto found = on_names.find(b); found != on_names.end()) {
      // Detections already on the name get the note whether ticked or not, and no second finding
      // is added over them.
      for (const std::size_t i : found->second) detections[i].reason = note;
      continue;
    }
    const std::vector<std::string_view> tokens = name_tokens(blocks[b].text);
    const bool names_person = std::ranges::any_of(
        tokens, [&](std::string_view token) { return words.contains(text::fold_text(token)); });
    if (!names_person) continue;
    if (auto d = cell_finding(blocks[b], Category::personne, std::move(note), k + 1)) {
      // Both numbers count from 1: with 10 segments, the second sheet gets "b12-o2".
      d->id = fmt::format("b{}-o{}", b + 1, k + 1);
      detections.push_back(std::move(*d));
    }
  }
}

}  // namespace

// Lists the cells below the headers of the sensitive columns without touching any detection;
// add_column_findings applies them later. The text of a reason is stored once per column and each
// cell carries its index.
ColumnCells gather_column_cells(const Package& workbook, std::span<const SensitiveColumns> sensitive) {
  ColumnCells gathered;
  const SegmentIndex index = build_segment_index(workbook.parts, workbook.segments);
  // A cell adds a finding only the first time its block is met: the first
  // finding of a block covers the whole cell, or the engine's findings do.
  std::vector<bool> met(workbook.segments.size(), false);
  for (const SensitiveColumns& record : sensitive) {
    const SheetEntry& sheet = workbook.sheets[record.sheet];
    if (!sheet.part) continue;
    const std::uint32_t part = *sheet.part;
    // Rebuilt for each record because column numbers repeat from sheet to sheet, while `reasons`
    // grows across all of them.
    std::unordered_map<std::uint32_t, std::uint32_t> reason_of;  // column -> its reason in `reasons`
    for (const auto& [column, found] : record.columns) {
      reason_of.emplace(column, static_cast<std::uint32_t>(gathered.reasons.size()));
      gathered.reasons.emplace_back(fmt::format("Colonne « {} » de l'onglet « {} »", found.second, sheet.name));
    }
    for_each_sheet_cell(workbook.parts[part].events, [&](const CellElement& cell) {
      if (cell.row <= record.header_row) return;
      const auto column = record.columns.find(cell.column);
      if (column == record.columns.end()) return;
      // Strings through their segment; numbers and formula results through
      // the segment the reader made of their cell.
      std::optional<std::uint32_t> segment = string_cell_segment(cell, part, index);
      if (!segment) segment = index.cell_segment(part, cell.reference);
      // Without a segment there is no block a finding could be attached to.
      if (!segment) return;
      gathered.cells.push_back({*segment, column->second.first, reason_of.at(cell.column)});
      // Three cells sharing one string add three entries to `cells` but only one to most_findings.
      if (*segment < met.size() && !met[*segment]) {
        met[*segment] = true;
        ++gathered.most_findings;
      }
    });
  }
  return gathered;
}

// The order matters: sheet names are compared with the person names ticked by then, so they come
// after the column findings, and grouping runs last to receive the complete list.
void add_workbook_findings(const Package& workbook, const ColumnCells& gathered,
                           std::span<const records::Block> blocks, std::vector<Detection>& detections) {
  add_column_findings(gathered, blocks, detections);
  analyse_column(blocks, detections);
  add_sheet_name_findings(workbook, blocks, detections);
  records::group_page_items(detections);
}

}  // namespace vq::office
