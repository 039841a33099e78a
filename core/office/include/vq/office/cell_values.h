// The cells of a worksheet part as the package reader kept its events, and
// the text each cell shows: shared and inline strings through the text
// segments the reader made of them, numbers and dates in French form (day,
// month and year; decimal comma), booleans as VRAI or FAUX.
//
// Every function is a pure function of its arguments and may be called from
// any number of threads at once; results own their texts.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vq/detect/category.h"
#include "vq/office/office_document.h"
#include "vq/office/xml_part.h"

namespace vq::office {

// One `c` element of a worksheet part, in document order.
struct CellElement {
  std::optional<std::uint32_t> value_event;  // the first text event inside its `v`
  std::string reference;                     // the `r` attribute, as written
  std::string cell_type;                     // the `t` attribute; empty means a number
  std::string value;                         // the texts inside its `v`, joined
  std::uint64_t style = 0;                   // the `s` attribute; 0 when unreadable
  std::uint32_t start_event = 0;             // the cell's own start or empty-element tag
  std::uint32_t row = 0;                     // from 1
  std::uint32_t column = 0;                  // from 1: column A is 1
  bool has_formula = false;

  bool operator==(const CellElement&) const = default;
};

// How a workbook shows its numbers: whether each cell style (by its position
// in the `cellXfs` list) shows a date or a time, and the workbook's day zero.
struct DateStyles {
  std::vector<bool> flags;
  // Day numbers count from 1 January 1904 instead of 30 December 1899, as
  // in workbooks made by older Mac versions of Excel.
  bool date1904 = false;

  bool operator==(const DateStyles&) const = default;
};

// Hashes a std::string key so that maps can be searched with a string_view.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// The position in `segments` of the segment holding a cell's string.
struct SegmentIndex {
  static constexpr std::uint32_t kNoSegment = 0xFFFFFFFFu;
  // Shared-string item -> its segment in the shared-string part, kNoSegment
  // for an item that has none. The items are those counted in the part's
  // own bytes: the list is no longer than the part has items.
  std::vector<std::uint32_t> by_shared;
  // Part position -> cell reference -> the segment of that cell.
  std::unordered_map<std::uint32_t, std::unordered_map<std::string, std::uint32_t, TextHash, std::equal_to<>>>
      by_cell;

  [[nodiscard]] std::optional<std::uint32_t> cell_segment(std::uint32_t part, std::string_view reference) const;
  [[nodiscard]] std::optional<std::uint32_t> shared_segment(std::uint64_t item) const;
};

struct SegmentText {
  std::string text;
  std::uint32_t segment = 0;

  bool operator==(const SegmentText&) const = default;
};

struct CellText {
  std::string text;
  std::optional<std::uint32_t> segment;  // when the text is that segment's

  bool operator==(const CellText&) const = default;
};

// The events of an XML part that is not a text part, read like a text part;
// reading stops at the first fault, or at a document type declaration, and
// keeps what was read before it. The events view `bytes`.
[[nodiscard]] std::vector<XmlEvent> parse_xml_events(std::string_view bytes);
// A temporary string would go before its events.
template <class Bytes>
  requires std::same_as<Bytes, std::string>
std::vector<XmlEvent> parse_xml_events(Bytes&& bytes) = delete;

// The cells of a worksheet part; cells without a readable reference are left
// out.
[[nodiscard]] std::vector<CellElement> parse_sheet_cells(std::span<const XmlEvent> events);

// The same cells, in the same order, handed to `visit` one at a time as they
// close, for a reader that needs no list of them; `visit` may take the cell.
void for_each_sheet_cell(std::span<const XmlEvent> events, const std::function<void(CellElement&)>& visit);

// (row, column) of a reference such as "B12"; nothing for "$B$12", "B",
// "12", "B0" or "R1C1".
[[nodiscard]] std::optional<std::pair<std::uint32_t, std::uint32_t>> parse_cell_reference(std::string_view reference);

// Whether a number format code shows a date or a time.
[[nodiscard]] bool is_date_format(std::string_view code);

// The date styles of xl/styles.xml and the day zero of xl/workbook.xml; no
// date style when the workbook has no style part.
[[nodiscard]] DateStyles read_number_formats(std::span<const PackageEntry> entries);

// What a number or date cell shows: dd/mm/yyyy, hh:mm or both under a date
// style and for an ISO date cell (`t="d"`), otherwise the number with a
// decimal comma and at most ten decimals; a value that is no number is shown
// trimmed, as written.
[[nodiscard]] std::string format_cell_value(const CellElement& cell, const DateStyles& date_styles);

[[nodiscard]] SegmentIndex build_segment_index(std::span<const XmlPart> parts, std::span<const TextSegment> segments);

// The text of a shared-string or inline-string cell, with its segment;
// nothing for other cells and for a string that has no segment.
[[nodiscard]] std::optional<SegmentText> cell_string_text(const CellElement& cell, std::uint32_t part,
                                                          const SegmentIndex& index,
                                                          std::span<const TextSegment> segments);

// The text a cell shows in the grid, with its segment when it comes from
// one; nothing for a cell that shows nothing or only white space.
[[nodiscard]] std::optional<CellText> cell_display_text(const CellElement& cell, std::uint32_t part,
                                                        const SegmentIndex& index,
                                                        std::span<const TextSegment> segments,
                                                        const DateStyles& date_styles);

// The key of a finding that is a whole cell's text: "{prefix}:{value}" with
// the category's prefix and the text's match_key; for a telephone number its
// digits, the national 0 put back when the cell lost it (a number column
// drops leading zeros), so that the cell and the number written elsewhere
// share one pseudonym.
[[nodiscard]] std::string cell_key(detect::Category category, std::string_view text);

}  // namespace vq::office
