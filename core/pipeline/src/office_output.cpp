#include "office_output.h"

#include "vq/office/office_document.h"
#include "vq/office/output_texts.h"
#include "vq/office/package_masking.h"
#include "vq/pipeline/export_verification.h"

namespace vq::pipeline {
namespace {

// What the document read back shows: its blocks, then every entry of a
// package, so that a value left where no block reaches is found too.
std::vector<std::string> searched_texts(const office::OfficeDocument& document) {
  std::string blocks;
  for (const records::Block& block : office::document_blocks(document)) {
    if (!blocks.empty()) blocks += '\n';
    blocks += block.text;
  }
  std::vector<std::string> searched;
  searched.push_back(normalize_for_match(blocks));
  if (const office::Package* package = document.package()) {
    for (const std::string& text : office::package_texts(*package)) searched.push_back(normalize_for_match(text));
  }
  return searched;
}

}  // namespace

std::vector<std::string> office_values_to_check(std::span<const records::Detection* const> selected) {
  std::vector<std::string> values = values_to_check(selected);
  for (const records::Detection* detection : selected) {
    if (detection->cell && !detection->area) values.push_back(normalize_for_match(detection->text));
  }
  return values;
}

std::expected<OfficeOutput, std::string> write_office_output(std::span<const std::byte> source, std::uint8_t kind,
                                                             std::span<const records::ReplacementItem> items,
                                                             std::span<const std::string> values,
                                                             bool pseudonymise) {
  auto written = office::mask_office_package(source, kind, items, pseudonymise);
  if (!written) return std::unexpected(written.error());
  auto read_back = office::open_office_document(written->bytes, kind);
  if (!read_back) return std::unexpected(read_back.error());
  OfficeOutput output;
  output.verification = verify_searched_texts(values, searched_texts(*read_back));
  output.bytes = std::move(written->bytes);
  output.report = std::move(written->report);
  return output;
}

}  // namespace vq::pipeline
