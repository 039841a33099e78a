// The notes an Office, text or CSV analysis gives about what it does not
// analyse or treats in its own way (images, embedded objects, pivot tables,
// charts, linked workbooks, connections, revisions, hidden sheets, no text).
// Pure functions; any thread.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "vq/office/office_document.h"
#include "vq/records/analysis.h"

namespace vq::office {

// In the order the user reads them.
// Requires: `sheets` are the workbook's sheet views (empty for other kinds).
[[nodiscard]] std::vector<std::string> analysis_warnings(const OfficeDocument& document, std::uint8_t kind,
                                                         std::span<const records::Block> blocks,
                                                         std::span<const records::Sheet> sheets);

}  // namespace vq::office
