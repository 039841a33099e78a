// An Office, text or CSV document read from its bytes, and the text blocks
// the rest of the system sees of it.
//
// A text document keeps its lines with their own terminators; a package
// keeps every archive entry whole, every event of every text part and the
// text zones that point back at those events, so that it can be written back.
// An OfficeDocument is built by one call, never changed afterwards, and owns
// everything it holds. Nothing is cached between calls: the functions here use
// no shared state and may run on any number of threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vq/office/xml_part.h"
#include "vq/records/analysis.h"

namespace vq::office {

// The file kinds of the document pipeline: 0 Word, 1 Excel, 2 PowerPoint;
// every other value is read as a text file.
inline constexpr std::uint8_t kWordKind = 0;
inline constexpr std::uint8_t kExcelKind = 1;
inline constexpr std::uint8_t kPowerPointKind = 2;
inline constexpr std::uint8_t kCsvKind = 4;

// The label of the blocks that hold a workbook's sheet names.
inline constexpr std::string_view kSheetNamesLabel = "Noms des onglets";

struct PackageEntry {
  std::string name;  // UTF-8
  std::vector<std::byte> data;

  bool operator==(const PackageEntry&) const = default;
};

// One sheet of a workbook, in workbook order.
struct SheetEntry {
  std::optional<std::uint32_t> part;  // position of its worksheet part in `parts`
  std::string name;
  bool hidden = false;

  bool operator==(const SheetEntry&) const = default;
};

// Plain text, Markdown and CSV: the decoded text cut at every line feed; a
// CSV or TSV file is cut into records, so that a quoted field keeps its line
// breaks inside its record's "line". Writing each line followed by its
// terminator ("\r\n", "\n", or "" for the last line) gives the decoded text
// back exactly.
struct TextLines {
  std::vector<std::string> lines;
  std::vector<std::string> line_ends;

  bool operator==(const TextLines&) const = default;
};

// A Word, Excel or PowerPoint package. Its parts' events view the bytes of
// its entries, which a move leaves where they are: a package is moved, never
// copied, and its entries are not changed once its parts are read.
struct Package {
  std::vector<PackageEntry> entries;  // archive order, no directories
  std::vector<XmlPart> parts;         // text parts, in processing order
  std::vector<TextSegment> segments;  // zones, part after part, as they close
  std::vector<SheetEntry> sheets;     // workbooks only

  Package() = default;
  Package(Package&&) = default;
  Package& operator=(Package&&) = default;
  Package(const Package&) = delete;
  Package& operator=(const Package&) = delete;

  bool operator==(const Package&) const = default;
};

struct OfficeDocument {
  std::variant<TextLines, Package> form;

  [[nodiscard]] const TextLines* text_lines() const { return std::get_if<TextLines>(&form); }
  [[nodiscard]] const Package* package() const { return std::get_if<Package>(&form); }

  bool operator==(const OfficeDocument&) const = default;
};

// Reads a document of the given kind. Text kinds never fail; a package fails
// with a French sentence for the user. The bytes are not changed.
[[nodiscard]] std::expected<OfficeDocument, std::string> open_office_document(std::span<const std::byte> bytes,
                                                                 std::uint8_t kind);

// One block per line of a text document (per record of a CSV file); for a package one block per
// segment, then one per sheet name, numbered from 0 in that order.
[[nodiscard]] std::vector<records::Block> document_blocks(const OfficeDocument& document);

// The text of the block numbered `index` in document_blocks, built alone;
// nothing past the last block.
[[nodiscard]] std::optional<std::string> document_block_text(const OfficeDocument& document, std::size_t index);

}  // namespace vq::office
