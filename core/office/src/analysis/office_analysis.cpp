// Office, text and CSV analysis: read, detect every block, add the column and
// sheet-name findings, then the notes and the sheet views.
#include "vq/office/office_analysis.h"

#include <fmt/core.h>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/analysis_warnings.h"
#include "analysis/column_passes.h"
#include "vq/detect/document_detection.h"
#include "vq/office/office_document.h"
#include "package/package_parts.h"
#include "vq/office/sheet_grid.h"
#include "vq/text/unicode.h"

namespace vq::office {
namespace {

std::string format_name(std::uint8_t kind) {
  if (const std::string_view package = package_extension(kind); !package.empty()) return std::string(package);
  return kind == kCsvKind ? "csv" : "texte";
}

records::Detection from_finding(detect::Finding finding, const records::Block& block, std::size_t n,
                                const text::CharOffsets& offsets) {
  records::Detection d;
  d.id = fmt::format("b{}-{}", block.index + 1, n);
  d.char_start = records::CharIndex{offsets.char_index(finding.start)};
  d.char_end = records::CharIndex{offsets.char_index(finding.end)};
  d.text = std::move(finding.value);
  d.category = finding.category;
  d.category_label = std::string(detect::category_label(finding.category));
  d.reason = std::move(finding.reason);
  d.key = std::move(finding.key);
  d.block = block.index;
  d.enabled = finding.checked;
  return d;
}

}  // namespace

std::expected<records::Analysis, std::string> analyse_office_document(std::span<const std::byte> bytes,
                                                                      std::uint8_t kind,
                                                                      const detect::TermList& terms) {
  auto document = open_office_document(bytes, kind);
  if (!document) return std::unexpected(document.error());
  return analyse_read_office_document(*document, kind, terms);
}

records::Analysis analyse_read_office_document(const OfficeDocument& document, std::uint8_t kind,
                                               const detect::TermList& terms) {
  records::Analysis analysis;
  analysis.format = format_name(kind);
  analysis.blocks = document_blocks(document);

  std::vector<std::string_view> texts;
  texts.reserve(analysis.blocks.size());
  for (const records::Block& block : analysis.blocks) texts.emplace_back(block.text);
  detect::DocumentFindings found = detect::detect_document(texts, terms);
  analysis.classification = std::move(found.classification);
  std::size_t found_count = 0;
  for (const std::vector<detect::Finding>& block : found.blocks) found_count += block.size();
  analysis.detections.reserve(found_count);
  for (std::size_t b = 0; b < found.blocks.size(); ++b) {
    const records::Block& block = analysis.blocks[b];
    const text::CharOffsets offsets(block.text);
    std::size_t n = 0;
    for (detect::Finding& finding : found.blocks[b]) {
      analysis.detections.push_back(from_finding(std::move(finding), block, ++n, offsets));
    }
  }
  // Released before the sheet passes, whose records can take its room.
  { [[maybe_unused]] const auto released = std::move(found.blocks); }

  if (kind == kExcelKind) {
    const Package& workbook = *document.package();
    add_workbook_findings(workbook, analysis.blocks, analysis.detections);
    analysis.sheets = workbook_sheets(workbook);
  } else if (kind == kCsvKind) {
    analysis.sheets.push_back(add_csv_findings(analysis.blocks, analysis.detections));
  }
  analysis.warnings = analysis_warnings(document, kind, analysis.blocks, analysis.sheets);
  return analysis;
}

}  // namespace vq::office
