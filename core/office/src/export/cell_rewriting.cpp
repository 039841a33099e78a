/*
 * Looks up the text of worksheet cells by part number and address, keeping what it finds for each
 * part so that one pass over a sheet's events serves many addresses. Callers name the addresses
 * they will need with expect, then call read; the first read of an address not yet sought scans
 * the part for it and for all those expected so far. A cell's text comes from its string, else
 * from its segment, else from its display text.
 */
#include "vq/office/cell_rewriting.h"

namespace vq::office {

CellTextReader::CellTextReader(std::span<const PackageEntry> entries, std::span<const XmlPart> parts,
                               std::span<const TextSegment> segments)
    : parts_(parts),
      segments_(segments),
      index_(build_segment_index(parts, segments)),
      date_styles_(read_number_formats(entries)) {}

void CellTextReader::expect(std::uint32_t part, std::string_view address) {
  if (part >= parts_.size()) return;
  PartCells& cells = cells_[part];
  if (!cells.sought.contains(address)) cells.expected.emplace(address);
}

std::optional<CellText> CellTextReader::read(std::uint32_t part, std::string_view address) {
  if (part >= parts_.size()) return std::nullopt;
  PartCells& cells = cells_[part];
  if (!cells.sought.contains(address)) {
    // One reading finds every address named so far; the first cell of an
    // address counts.
    cells.expected.emplace(address);
    for_each_sheet_cell(parts_[part].events, [&cells](CellElement& cell) {
      if (cells.expected.contains(cell.reference)) cells.found.try_emplace(cell.reference, std::move(cell));
    });
    // Addresses the scan did not find count as sought too, so asking again for a missing cell
    // starts no second scan.
    cells.sought.merge(cells.expected);
    cells.expected.clear();
  }
  const auto found = cells.found.find(address);
  if (found == cells.found.end()) return std::nullopt;
  const CellElement& cell = found->second;
  if (auto string = cell_string_text(cell, part, index_, segments_)) {
    return CellText{std::move(string->text), string->segment};
  }
  if (const auto segment = index_.cell_segment(part, cell.reference)) {
    return CellText{segments_[*segment].text(), *segment};
  }
  // No segment: the cell's own text, under the grid's rules, which leave out
  // a blank one.
  return cell_display_text(cell, part, index_, segments_, date_styles_);
}

// Each call builds the segment index and reads the number formats anew, so several cells are
// cheaper to read through one CellTextReader.
std::optional<CellText> read_cell_text(std::span<const PackageEntry> entries, std::span<const XmlPart> parts,
                                       std::span<const TextSegment> segments, std::uint32_t part,
                                       std::string_view address) {
  return CellTextReader(entries, parts, segments).read(part, address);
}

}  // namespace vq::office
