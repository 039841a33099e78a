// What the conversion reads of an .xls or .ods workbook: its sheets in
// order with their visibility, and each sheet's non-empty cells with typed
// values. One reader per format (xls_source.cpp, ods_source.cpp).
//
// A WorkbookSource belongs to one conversion and one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vq::office {

struct SourceValue {
  enum class Kind : std::uint8_t {
    Integer,
    Float,
    Text,
    Boolean,
    DateTime,     // `number` is a day number counted from 30 December 1899
    IsoDate,      // `text` is an ISO 8601 date or date-time
    IsoDuration,  // `text` is an ISO 8601 duration or a time of day
    Error,        // `text` is the error as a sheet shows it ("#DIV/0!")
  };
  Kind kind = Kind::Text;
  std::int64_t integer = 0;
  double number = 0;
  bool boolean = false;
  std::string text;  // UTF-8
};

struct SourceCell {
  std::uint32_t row = 0;     // from 0
  std::uint32_t column = 0;  // from 0
  SourceValue value;
};

struct SourceSheet {
  std::string name;  // UTF-8
  bool hidden = false;  // hidden or very hidden
};

class WorkbookSource {
 public:
  virtual ~WorkbookSource() = default;

  [[nodiscard]] virtual std::span<const SourceSheet> sheets() const = 0;

  // The non-empty cells of sheet `index` (a position in sheets()), row
  // after row, left to right; the error is the reader's description.
  [[nodiscard]] virtual std::expected<std::vector<SourceCell>, std::string> cells(std::size_t index) = 0;
};

// Where a reader cannot open the bytes: its description, in French.
using SourceResult = std::expected<std::unique_ptr<WorkbookSource>, std::string>;

// Requires: the bytes start with the compound-file signature.
[[nodiscard]] SourceResult open_xls_source(std::span<const std::byte> bytes);

// Requires: the bytes are a ZIP archive whose mimetype entry names an
// OpenDocument spreadsheet.
[[nodiscard]] SourceResult open_ods_source(std::span<const std::byte> bytes);

// The Excel package of the source's sheets and cells, or the conversion's
// failure message.
[[nodiscard]] std::expected<std::vector<std::byte>, std::string> xlsx_from_source(WorkbookSource& source);

// The description of a workbook protected by a password.
inline constexpr std::string_view kProtectedWorkbook = "classeur protégé par un mot de passe";

}  // namespace vq::office
