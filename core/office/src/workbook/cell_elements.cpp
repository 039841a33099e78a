// Reading the cells of a worksheet part from its kept events, the text a
// cell shows, and the key of a finding that is a whole cell.
#include <algorithm>
#include <string>

#include <fmt/core.h>

#include "workbook/cell_lookup.h"
#include "workbook/decimal_numbers.h"
#include "vq/office/cell_values.h"
#include "package/package_parts.h"
#include "vq/text/unicode.h"
#include "package/xml_attributes.h"
#include "package/xml_reader.h"

namespace vq::office {
namespace {

// Plain ASCII without '&': resolve_references gives such a value as it
// stands, so it is taken as it is, with no string made for it.
bool is_plain_value(std::string_view value) {
  // Without the cast, a byte from 0x80 up would be negative where char is signed, and would pass
  // as ASCII.
  return std::ranges::all_of(value, [](char c) { return static_cast<unsigned char>(c) < 0x80 && c != '&'; });
}

void take_text(std::string_view value, std::string& out) {
  if (is_plain_value(value)) {
    out.assign(value);
  } else {
    // A value whose references cannot be resolved counts as empty. For a cell's reference this
    // means no row is found, and the cell is left out of the visit.
    out = resolve_references(value).value_or("");
  }
}

// One pass over the tag's attributes for the three a cell needs, each taken
// from its first attribute as get_attribute would: every cell of a sheet
// comes through here, several times an export.
CellElement open_cell(const XmlEvent& tag, std::uint32_t position) {
  CellElement cell;
  bool reference = false;
  bool type = false;
  bool style = false;
  std::size_t pos = tag.name_length;
  // Stops as soon as all three are found, so the remaining attributes of the tag are not read.
  while (!(reference && type && style)) {
    const auto attribute = next_attribute(tag.content(), pos);
    if (!attribute) break;
    const std::string_view local = local_of(attribute->name);
    const auto named = [&](std::string_view name) { return attribute->name == name || local == name; };
    if (!reference && named("r")) {
      reference = true;
      take_text(attribute->value, cell.reference);
    } else if (!type && named("t")) {
      type = true;
      take_text(attribute->value, cell.cell_type);
    } else if (!style && named("s")) {
      style = true;
      if (is_plain_value(attribute->value)) {
        cell.style = read_unsigned(attribute->value).value_or(0);
      } else if (const auto value = resolve_references(attribute->value)) {
        cell.style = read_unsigned(*value).value_or(0);
      }
    }
  }
  cell.start_event = position;
  // A parsed reference has a row of at least 1, which leaves row 0 free to mark a cell without a
  // readable one.
  if (const auto at = parse_cell_reference(cell.reference)) {
    cell.row = at->first;
    cell.column = at->second;
  }
  return cell;
}

bool is_shared_string_part(std::string_view name) {
  constexpr std::string_view kSuffix = "sharedStrings.xml";
  // Just the end of the name is compared, so the folder in front of it does not matter.
  return name.size() >= kSuffix.size() && same_entry_name(name.substr(name.size() - kSuffix.size()), kSuffix);
}

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::optional<std::uint32_t> SegmentIndex::cell_segment(std::uint32_t part, std::string_view reference) const {
  const auto in_part = by_cell.find(part);
  if (in_part == by_cell.end()) return std::nullopt;
  const auto found = in_part->second.find(reference);
  if (found == in_part->second.end()) return std::nullopt;
  return found->second;
}

// Items past the end and gaps in the list both count as not found.
std::optional<std::uint32_t> SegmentIndex::shared_segment(std::uint64_t item) const {
  if (item >= by_shared.size() || by_shared[item] == kNoSegment) return std::nullopt;
  return by_shared[item];
}

// The result does not say whether reading stopped early: a damaged part simply gives fewer events.
std::vector<XmlEvent> parse_xml_events(std::string_view bytes) {
  std::vector<XmlEvent> events;
  XmlReader reader(bytes);
  while (true) {
    auto next = reader.next();
    // A declaration of entities would make the reader's texts differ from
    // what other readers see; the part is read up to it, like up to a fault.
    if (!next || !*next || (*next)->kind == XmlEventKind::Doctype) break;
    events.push_back(std::move(**next));
  }
  return events;
}

std::vector<CellElement> parse_sheet_cells(std::span<const XmlEvent> events) {
  std::vector<CellElement> cells;
  // The visitor may move the cell away, because the walk does not use it again after the call.
  for_each_sheet_cell(events, [&cells](CellElement& cell) { cells.push_back(std::move(cell)); });
  return cells;
}

// Walks the events once with at most one open cell: its start tag opens it, the tags and texts
// inside fill it, and its end tag hands it to `visit`. `<c r="B3" t="s"><v>7</v></c>` arrives as
// row 3, column 2, type "s", value "7". Cells come in the order of the events, and one whose end
// tag is absent is not visited.
void for_each_sheet_cell(std::span<const XmlEvent> events, const std::function<void(CellElement&)>& visit) {
  // A cell without a readable reference is no cell of the grid.
  const auto emit = [&visit](CellElement& cell) {
    if (cell.row != 0) visit(cell);
  };
  std::optional<CellElement> open;
  bool in_value = false;
  for (std::uint32_t i = 0; i < events.size(); ++i) {
    const XmlEvent& event = events[i];
    switch (event.kind) {
      case XmlEventKind::StartTag:
      case XmlEventKind::EmptyTag: {
        const std::string_view local = event.local_name();
        const bool start = event.kind == XmlEventKind::StartTag;
        if (local == "c") {
          if (start) {
            open = open_cell(event, i);
          } else {
            CellElement empty = open_cell(event, i);
            emit(empty);
          }
        } else if (local == "f") {
          // A formula element counts even when it is an empty tag, since its presence alone marks
          // the cell.
          if (open) open->has_formula = true;
        } else if (local == "v" && start) {
          // Raised for a start tag alone, because it takes an end tag to lower it again.
          in_value = true;
        }
        break;
      }
      case XmlEventKind::EndTag: {
        const std::string_view local = event.local_name();
        if (local == "v") {
          in_value = false;
        } else if (local == "c" && open) {
          emit(*open);
          open.reset();
        }
        break;
      }
      case XmlEventKind::Text:
        if (in_value && open) {
          // A value may be spread over several text events: the pieces are joined, while the
          // position kept is that of the first.
          if (!open->value_event) open->value_event = i;
          // unescape_text gives a plain value as it stands.
          if (is_plain_value(event.content())) {
            open->value += event.content();
          } else {
            open->value += unescape_text(event);
          }
        }
        break;
      default:
        break;
    }
  }
}

// Returns the row first, then the column, both counted from 1. Letters are digits from 1 to 26 in
// base 26, in either case: "AB12" gives 1 * 26 + 2 = 28, so row 12 and column 28. The limits are
// those of 32 bits, not those of a real sheet.
std::optional<std::pair<std::uint32_t, std::uint32_t>> parse_cell_reference(std::string_view reference) {
  std::size_t letters = 0;
  while (letters < reference.size() && is_ascii_letter(reference[letters])) ++letters;
  // Empty, or letters with no row behind them.
  if (letters == reference.size()) return std::nullopt;
  std::uint64_t column = 0;
  for (std::size_t i = 0; i < letters; ++i) {
    const char c = reference[i];
    const auto digit = static_cast<std::uint64_t>(c >= 'a' ? c - 'a' + 1 : c - 'A' + 1);
    column = column * 26 + digit;
    // Checked after each letter, so that a long run of letters cannot overflow the 64-bit sum.
    if (column > 0xFFFFFFFFu) return std::nullopt;
  }
  const auto row = read_unsigned(reference.substr(letters));
  // The column is still 0 when the reference has no letters, as in "12".
  if (!row || *row > 0xFFFFFFFFu || *row == 0 || column == 0) return std::nullopt;
  return std::pair{static_cast<std::uint32_t>(*row), static_cast<std::uint32_t>(column)};
}

// Both tables hold positions in `segments`, so the index is good for that list alone, in that
// order. When two segments claim the same cell or the same shared item, the later one wins.
SegmentIndex build_segment_index(std::span<const XmlPart> parts, std::span<const TextSegment> segments) {
  SegmentIndex index;
  for (std::uint32_t i = 0; i < segments.size(); ++i) {
    const TextSegment& segment = segments[i];
    if (segment.shared_index && segment.part < parts.size() &&
        is_shared_string_part(parts[segment.part].name)) {
      if (*segment.shared_index >= index.by_shared.size()) {
        // Items may come in any order and with gaps. Item 5 on a list of three makes it six long,
        // with places 3 and 4 marked as having no segment.
        index.by_shared.resize(std::size_t{*segment.shared_index} + 1, SegmentIndex::kNoSegment);
      }
      index.by_shared[*segment.shared_index] = i;
    }
    if (segment.cell) index.by_cell[segment.part].insert_or_assign(*segment.cell, i);
  }
  return index;
}

// The two string types find their text differently: an inline string by the cell's own reference,
// a shared one by the item number that stands as its value. Other types have no string segment,
// and neither does an item number that cannot be read.
std::optional<std::uint32_t> string_cell_segment(const CellElement& cell, std::uint32_t part,
                                                 const SegmentIndex& index) {
  if (cell.cell_type == "inlineStr") return index.cell_segment(part, cell.reference);
  if (cell.cell_type != "s") return std::nullopt;
  const auto item = read_unsigned(text::trim(cell.value));
  if (!item) return std::nullopt;
  return index.shared_segment(*item);
}

std::optional<SegmentText> cell_string_text(const CellElement& cell, std::uint32_t part, const SegmentIndex& index,
                                            std::span<const TextSegment> segments) {
  const auto found = string_cell_segment(cell, part, index);
  if (!found) return std::nullopt;
  // The position is used unchecked, so `segments` must be the list the index was built from.
  return SegmentText{segments[*found].text(), *found};
}

// The order of the cases matters: string segments come first, then a segment kept for the cell
// itself, and the stored value is used last.
std::optional<CellText> cell_display_text(const CellElement& cell, std::uint32_t part, const SegmentIndex& index,
                                          std::span<const TextSegment> segments, const DateStyles& date_styles) {
  CellText shown;
  if (auto string = cell_string_text(cell, part, index, segments)) {
    shown = {std::move(string->text), string->segment};
  } else if (const auto segment = index.cell_segment(part, cell.reference)) {
    // Formula texts and the numbers of sensitive columns show their
    // segment's text, the one that detection sees.
    shown = {segments[*segment].text(), *segment};
  } else if (cell.cell_type == "inlineStr" || cell.cell_type == "s") {
    // A string cell without a segment shows nothing. Going on would present a shared string's item
    // number, such as "7", as if it were the cell's text.
    return std::nullopt;
  } else if (cell.cell_type == "str" || cell.cell_type == "e") {
    shown.text = cell.value;
  } else if (cell.cell_type == "b") {
    // Any value other than "1" shows as FAUX, an empty one included.
    shown.text = text::trim(cell.value) == "1" ? "VRAI" : "FAUX";
  } else {
    // Takes every type not named above, a cell without a type among them.
    shown.text = format_cell_value(cell, date_styles);
  }
  // Blank text counts as no text, but a text that is returned keeps its outer spaces.
  if (text::trim(shown.text).empty()) return std::nullopt;
  return shown;
}

// Brings spellings of one value to the same key, with the category's prefix in front. Telephone
// numbers are reduced to their digits, and nine digits get a leading 0, which a cell holding a
// number cannot keep: "612345678" and "06 12 34 56 78" both give "0612345678".
std::string cell_key(detect::Category category, std::string_view text) {
  std::string value;
  if (category == detect::Category::telephone) {
    for (const char c : text) {
      if (c >= '0' && c <= '9') value += c;
    }
    if (value.size() == 9) value.insert(value.begin(), '0');
  } else {
    value = text::match_key(text);
  }
  return fmt::format("{}:{}", detect::category_prefix(category), value);
}

}  // namespace vq::office
