// The output of a Word, Excel, PowerPoint, text or CSV document: written by
// the Office library, read back with its reader and verified on what the
// reader sees. Pure of any shared state; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "vq/pipeline/pseudonym_numbering.h"
#include "vq/records/output.h"

namespace vq::pipeline {

struct OfficeOutput {
  std::vector<std::byte> bytes;
  records::ExportReport report;
  records::Verification verification;
};

// The values to check of an Office output: values_to_check, and the text
// each treated cell showed, which a cell replaced whole must no longer show
// anywhere.
std::vector<std::string> office_values_to_check(std::span<const records::Detection* const> selected);

// Writes the document of `kind` with the numbered items and verifies the
// new bytes against `values` (normalised, as office_values_to_check gives
// them). Errors: the writer's and the reader's, unchanged.
std::expected<OfficeOutput, std::string> write_office_output(std::span<const std::byte> source, std::uint8_t kind,
                                                             std::span<const records::ReplacementItem> items,
                                                             std::span<const std::string> values,
                                                             bool pseudonymise);

}  // namespace vq::pipeline
