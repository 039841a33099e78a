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
#include "vq/detect/parallel.h"
#include "vq/office/office_document.h"
#include "package/package_parts.h"
#include "vq/office/sheet_grid.h"
#include "vq/text/unicode.h"
#include "workbook/workbook.h"

namespace vq::office {
namespace {

std::string format_name(std::uint8_t kind) {
  if (const std::string_view package = package_extension(kind); !package.empty()) return std::string(package);
  return kind == kCsvKind ? "csv" : "texte";
}

records::Detection from_finding(detect::Finding finding, const records::Block& block, std::size_t n,
                                const text::CharOffsets& offsets, records::SharedTexts& reasons) {
  records::Detection d;
  d.id = fmt::format("b{}-{}", block.index + 1, n);
  d.char_start = records::CharIndex{offsets.char_index(finding.start)};
  d.char_end = records::CharIndex{offsets.char_index(finding.end)};
  d.text = std::move(finding.value);
  d.category = finding.category;
  d.reason = reasons.get(finding.reason);
  d.key = std::move(finding.key);
  d.block = block.index;
  d.enabled = finding.checked;
  return d;
}

// Blocks turned into records at a time, and the findings a thread should
// have at least.
constexpr std::size_t kBlocksPerRange = 256;
constexpr std::size_t kFindingsPerThread = 8192;

// The analysis of `document`; a workbook's sensitive columns are those its
// reader found when given, else found again.
records::Analysis analyse_read(const OfficeDocument& document, std::uint8_t kind, const detect::TermList& terms,
                               const std::vector<SensitiveColumns>* sensitive) {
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
  // A workbook's sensitive columns add at most one finding per block of
  // theirs, and its sheet names one each: counted in its own cells first;
  // a CSV file's at most one per field of theirs.
  const Package* workbook = kind == kExcelKind ? document.package() : nullptr;
  ColumnCells columns;
  if (workbook) {
    columns = sensitive ? gather_column_cells(*workbook, *sensitive)
                        : gather_column_cells(*workbook, find_sensitive_columns(workbook->parts, workbook->segments,
                                                                                workbook->sheets));
    found_count += columns.most_findings + workbook->sheets.size();
  } else if (kind == kCsvKind) {
    found_count += most_csv_column_findings(analysis.blocks);
  }
  analysis.detections.reserve(found_count);
  // The engine's findings become records on a few threads, each block's in
  // its own places of the list.
  std::vector<std::size_t> first_of(found.blocks.size() + 1, 0);
  for (std::size_t b = 0; b < found.blocks.size(); ++b) first_of[b + 1] = first_of[b] + found.blocks[b].size();
  const std::size_t threads = detect::thread_count_for(first_of.back(), kFindingsPerThread);
  detect::prefault_pages(analysis.detections.data(), first_of.back() * sizeof(records::Detection), threads);
  analysis.detections.resize(first_of.back());
  const auto convert = [&](std::size_t begin, std::size_t end) {
    // A handful of rules find most values: their reasons are kept once.
    records::SharedTexts reasons;
    for (std::size_t b = begin; b < end; ++b) {
      if (found.blocks[b].empty()) continue;
      const records::Block& block = analysis.blocks[b];
      const text::CharOffsets offsets(block.text);
      std::size_t n = 0;
      for (detect::Finding& finding : found.blocks[b]) {
        analysis.detections[first_of[b] + n] = from_finding(std::move(finding), block, n + 1, offsets, reasons);
        ++n;
      }
    }
  };
  detect::parallel_for(found.blocks.size(), kBlocksPerRange, threads, convert);
  // Released before the sheet passes, whose records can take its room.
  { [[maybe_unused]] const auto released = std::move(found.blocks); }

  if (workbook) {
    add_workbook_findings(*workbook, columns, analysis.blocks, analysis.detections);
    columns = {};
    analysis.sheets = workbook_sheets(*workbook);
  } else if (kind == kCsvKind) {
    analysis.sheets.push_back(add_csv_findings(analysis.blocks, analysis.detections));
  }
  analysis.warnings = analysis_warnings(document, kind, analysis.blocks, analysis.sheets);
  return analysis;
}

}  // namespace

std::expected<records::Analysis, std::string> analyse_office_document(std::span<const std::byte> bytes,
                                                                      std::uint8_t kind,
                                                                      const detect::TermList& terms) {
  auto read = read_and_analyse_office_document(bytes, kind, terms);
  if (!read) return std::unexpected(read.error());
  return std::move(read->analysis);
}

std::expected<ReadAnalysis, std::string> read_and_analyse_office_document(std::span<const std::byte> bytes,
                                                                          std::uint8_t kind,
                                                                          const detect::TermList& terms) {
  std::vector<SensitiveColumns> sensitive;
  auto document = open_office_document(bytes, kind, sensitive);
  if (!document) return std::unexpected(document.error());
  records::Analysis analysis = analyse_read(*document, kind, terms, &sensitive);
  return ReadAnalysis{std::move(*document), std::move(analysis)};
}

records::Analysis analyse_read_office_document(const OfficeDocument& document, std::uint8_t kind,
                                               const detect::TermList& terms) {
  return analyse_read(document, kind, terms, nullptr);
}

}  // namespace vq::office
