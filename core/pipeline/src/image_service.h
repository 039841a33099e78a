// The service of images: decoded and laid on a one-page PDF when loaded,
// then analysed, written and read back as that PDF, the analysis speaking of
// an image, and the written page drawn back into the source's image format.
// A pseudonymised image cannot be restored: its pixels were overwritten.
//
// Made for one operation under the engine session it is lent; one thread.
#pragma once

#include "document_service.h"
#include "pdf_service.h"
#include "vq/pdf/engine.h"

namespace vq::pipeline {

class ImageService final : public DocumentService {
 public:
  // `pdf` writes and reads back the wrapped page.
  ImageService(pdf::EngineSession& session, PdfService& pdf) : session_(session), pdf_(pdf) {}

  [[nodiscard]] std::expected<LoadedDocument, std::string> load(const std::filesystem::path& path, const DocumentFormat& format,
                                                  Env& env) override;
  [[nodiscard]] std::expected<records::Analysis, std::string> analyse(const LoadedDocument& document,
                                                        const detect::TermList& terms) override;
  [[nodiscard]] std::optional<std::string> output_refusal(const LoadedDocument& document) override;
  [[nodiscard]] std::expected<records::RedactionOutput, std::string> write(const LoadedDocument& document,
                                                  std::vector<records::ReplacementItem> items,
                                                  records::ExportMode mode,
                                                  std::span<const std::string> terms) override;
  [[nodiscard]] std::expected<std::vector<ShownText>, std::string> shown_texts(const LoadedDocument& document,
                                                                 std::span<const std::byte> written,
                                                                 std::span<const std::uint16_t> ocr_pages,
                                                                 std::span<const std::uint16_t> finding_pages) override;
  [[nodiscard]] std::expected<records::Verification, std::string> verify_output(
      const LoadedDocument& document, std::span<const std::byte> written, std::span<const std::string> values,
      std::span<const std::uint16_t> ocr_pages, std::span<const std::uint16_t> finding_pages) override;
  [[nodiscard]] std::expected<std::vector<std::byte>, std::string> output_file(
      const LoadedDocument& document, std::vector<std::byte> written) override;
  [[nodiscard]] std::expected<records::RestoredDocument, std::string> restore(std::span<const std::byte> file, const DocumentFormat& format,
                                                       std::span<const table::Correspondence> entries) override;

 private:
  pdf::EngineSession& session_;
  PdfService& pdf_;
};

}  // namespace vq::pipeline
