// The grid the interface shows of a workbook or a CSV file: one Sheet per
// sheet, with its non-blank cells for a window of rows, each cell naming the
// block that holds its text so that findings can be shown in their cells.
//
// Every function builds its result afresh and keeps nothing; any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vq/office/office_document.h"
#include "vq/records/analysis.h"

namespace vq::office {

// Rows first to last, both included, counted from 1.
struct RowWindow {
  std::uint32_t first = 1;
  std::uint32_t last = 1000;
};

// The interface's page of rows, and the columns it ever shows.
inline constexpr RowWindow kDefaultRows{1, 1000};
inline constexpr std::uint32_t kMaxColumns = 60;

// One sheet of a workbook and the rows of it to read.
struct SheetRequest {
  std::uint32_t sheet = 0;  // position in the workbook, from 0
  RowWindow rows;
};

// The one sheet, "Tableau", of a CSV file, from its line blocks.
[[nodiscard]] records::Sheet csv_sheet(std::span<const records::Block> lines, char32_t separator,
                                       std::optional<RowWindow> window = std::nullopt);

// One sheet per sheet entry of the workbook, in workbook order. With a
// request only that sheet is read; the others keep their name and hidden
// flag so that positions stay those of the workbook.
[[nodiscard]] std::vector<records::Sheet> workbook_sheets(const Package& workbook,
                                                          std::optional<SheetRequest> request = std::nullopt);

// The cells of one sheet of a document for rows first to last, read afresh
// from its bytes: a workbook when `kind` is the Excel kind, otherwise a CSV
// file, whose one sheet is returned whatever `sheet` says. Fails with the
// reader's message, or "Onglet introuvable" past the last sheet.
[[nodiscard]] std::expected<std::vector<records::Cell>, std::string> sheet_cells(std::span<const std::byte> bytes,
                                                                                 std::uint32_t sheet,
                                                                                 std::uint32_t first_row,
                                                                                 std::uint32_t last_row,
                                                                                 std::uint8_t kind);

}  // namespace vq::office
