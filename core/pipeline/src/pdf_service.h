// The service of PDF documents: read as they are, analysed page by page,
// written by the redacted-PDF writer, read back through their text layer,
// raw content and OCR, restored object by object.
//
// Made for one operation under the engine session it is lent; one thread.
#pragma once

#include "document_service.h"
#include "vq/pdf/engine.h"

namespace vq::pipeline {

class PdfService final : public DocumentService {
 public:
  explicit PdfService(pdf::EngineSession& session) : session_(session) {}

  [[nodiscard]] std::expected<LoadedDocument, std::string> load(const std::filesystem::path& path, const DocumentFormat& format,
                                                  Env& env) override;
  [[nodiscard]] std::expected<records::Analysis, std::string> analyse(const LoadedDocument& document,
                                                        const detect::TermList& terms) override;
  [[nodiscard]] std::optional<std::string> output_refusal(const LoadedDocument& document) override;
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

 private:
  pdf::EngineSession& session_;
};

// What a written PDF still shows: each page's text layer (pages from 1), its
// raw content, then what OCR reads on `ocr_pages` and on those of
// `finding_pages` that hold pictures able to hold words (from 0, both
// ascending), in page order. Errors: those of read_page_texts and
// read_ocr_page_texts, unchanged.
[[nodiscard]] std::expected<std::vector<ShownText>, std::string> pdf_shown_texts(
    pdf::EngineSession& session, std::span<const std::byte> pdf, std::span<const std::uint16_t> ocr_pages,
    std::span<const std::uint16_t> finding_pages = {});

}  // namespace vq::pipeline
