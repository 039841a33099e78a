// The service of Word, Excel, PowerPoint, text and CSV documents: read as
// they are, converted to a Word package for the older word-processing
// formats or to an Excel package for .xls and .ods workbooks, and analysed
// by the Office analysis. Their outputs are written by the Office library
// and read back with its reader, and restored by the Office restore.
//
// Holds nothing; one thread at a time.
#pragma once

#include "document_service.h"

namespace vq::pipeline {

class OfficeService final : public DocumentService {
 public:
  [[nodiscard]] std::expected<LoadedDocument, std::string> load(const std::filesystem::path& path, const DocumentFormat& format,
                                                  Env& env) override;
  [[nodiscard]] std::expected<records::Analysis, std::string> analyse(const LoadedDocument& document,
                                                        const detect::TermList& terms) override;
  [[nodiscard]] std::optional<std::string> output_refusal(const LoadedDocument& document) override;
  [[nodiscard]] std::vector<std::string> checked_values(std::span<const records::Detection* const> selected,
                                                                std::span<const std::string> terms) override;
  [[nodiscard]] std::expected<records::RedactionOutput, std::string> write(const LoadedDocument& document,
                                                  std::span<const records::ReplacementItem> items,
                                                  records::ExportMode mode,
                                                  std::span<const std::string> terms) override;
  [[nodiscard]] std::expected<std::vector<ShownText>, std::string> shown_texts(const LoadedDocument& document,
                                                                 std::span<const std::byte> written,
                                                                 std::span<const std::uint16_t> ocr_pages,
                                                                 std::span<const std::uint16_t> finding_pages) override;
  [[nodiscard]] std::expected<std::vector<std::byte>, std::string> output_file(
      const LoadedDocument& document, std::vector<std::byte> written) override;
  [[nodiscard]] std::expected<records::RestoredDocument, std::string> restore(std::span<const std::byte> file, const DocumentFormat& format,
                                                       std::span<const table::Correspondence> entries) override;
};

}  // namespace vq::pipeline
