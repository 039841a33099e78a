// The service of Word, Excel, PowerPoint, text and CSV documents: read as
// they are, converted to a Word package for the older word-processing
// formats or to an Excel package for .xls and .ods workbooks, and analysed
// by the Office analysis. Their outputs are written by the Office library
// and read back with its reader, and restored by the Office restore.
//
// The document read for an analysis is kept for the writing of the same
// bytes that follows it within the service's operation (a command-line
// export, one batch item), so that the source is read once for both; the
// writing lets it go, and so does the next load or analysis. An operation
// that only analyses takes it away with the service. One thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "document_service.h"
#include "vq/office/office_document.h"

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
                                                  std::vector<records::ReplacementItem> items,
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

 private:
  // The source as the last analysis read it, with a copy of the bytes it was
  // read from (the file's, far smaller than what is read of them), so that
  // it only ever serves those same bytes.
  struct ReadSource {
    std::vector<std::byte> bytes;
    std::uint8_t kind = 0;
    office::OfficeDocument document;
  };
  std::optional<ReadSource> read_;
};

}  // namespace vq::pipeline
