// Workbook cells replaced whole (a cell the user picked in the sheet view,
// a formula whose number a sensitive column shows), and the text a cell
// shows, which the export records as the value the cell loses.
//
// CellTextReader reads parts lazily and is for one thread at a time; the
// free functions are pure and may run on any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "vq/office/cell_values.h"
#include "vq/office/office_document.h"

namespace vq::office {

struct CellReplacement {
  enum class Kind : std::uint8_t {
    Text,   // the cell becomes an inline string holding `text`
    Value,  // the cell holds `text` as its value, without a type: a number
  };
  Kind kind = Kind::Text;
  std::string text;

  bool operator==(const CellReplacement&) const = default;
};

// Cell address as written in the worksheet ("B3", compared byte for byte)
// -> its replacement; inserting an address again replaces the earlier one.
using CellReplacements = std::unordered_map<std::string, CellReplacement, TextHash, std::equal_to<>>;

// The texts cells show, for many lookups in one package: the segment index
// and date styles are built once; a worksheet's cells are read when an
// address of it is first asked for, and only the cells asked for are kept.
class CellTextReader {
 public:
  // The spans must outlive the reader.
  CellTextReader(std::span<const PackageEntry> entries, std::span<const XmlPart> parts,
                 std::span<const TextSegment> segments);

  // Names an address that read() will be asked for, so that one reading of
  // its worksheet finds every address named before it (each address asked
  // for without being named reads its worksheet again).
  void expect(std::uint32_t part, std::string_view address);

  // The text the cell at `address` of the worksheet part shows, untrimmed,
  // with its segment when it comes from one; a segment's text is given even
  // when blank, a text the cell holds itself only when it is not. Nothing
  // when the part holds no such cell (the first cell of that address
  // counts), or `part` is no position in `parts`.
  [[nodiscard]] std::optional<CellText> read(std::uint32_t part, std::string_view address);

 private:
  using CellsByAddress = std::unordered_map<std::string, CellElement, TextHash, std::equal_to<>>;
  using Addresses = std::unordered_set<std::string, TextHash, std::equal_to<>>;
  struct PartCells {
    Addresses expected;  // named, not looked for yet
    Addresses sought;    // looked for in a reading of the part
    CellsByAddress found;
  };

  std::span<const XmlPart> parts_;
  std::span<const TextSegment> segments_;
  SegmentIndex index_;
  DateStyles date_styles_;
  std::unordered_map<std::uint32_t, PartCells> cells_;
};

// One lookup through a reader of its own.
[[nodiscard]] std::optional<CellText> read_cell_text(std::span<const PackageEntry> entries,
                                                     std::span<const XmlPart> parts,
                                                     std::span<const TextSegment> segments, std::uint32_t part,
                                                     std::string_view address);

}  // namespace vq::office
