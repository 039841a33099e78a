// What the verification of a Word, Excel, PowerPoint, text or CSV output
// searches: the values of its treated findings, and the texts of the output
// read back with the Office reader. Pure; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "document_service.h"
#include "vq/records/analysis.h"

namespace vq::pipeline {

// checked_values, the text each treated cell showed (a cell replaced whole
// must no longer show it anywhere, the shared-string table included) and
// the terms the writer treated.
[[nodiscard]] std::vector<std::string> office_checked_values(std::span<const records::Detection* const> selected,
                                                             std::span<const std::string> terms);

// The output read back as a document of `kind`: its blocks, then every
// entry of a package (its texts and attribute values, the other entries'
// bytes, embedded packages), so that a value left where no block reaches is
// found too. Errors: the reader's, unchanged.
[[nodiscard]] std::expected<std::vector<ShownText>, std::string> office_shown_texts(std::span<const std::byte> written,
                                                                      std::uint8_t kind);

}  // namespace vq::pipeline
