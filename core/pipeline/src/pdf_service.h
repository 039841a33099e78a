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
};

// Where the readings of a written PDF's pages go, each in the comparison
// form, as they are read: PDFium's on the caller's thread, poppler's on a
// thread of its own. Each engine hands a page over once, then once more
// with the words the layout breaks read whole where the page has such a
// break. The text lasts for the call only.
struct PageReadings {
  std::function<void(std::size_t page, std::string_view text)> pdfium;   // page from 0
  std::function<void(std::size_t page, std::string_view text)> poppler;  // page from 0
};

// What OCR reads on a page of the written PDF, in the comparison form.
struct OcrReading {
  std::uint16_t page = 0;  // from 0
  std::string text;
};

// Reads the written PDF's pages with both engines, handing each reading to
// `readings`, then recognises `ocr_pages` and those of `finding_pages` that
// hold pictures able to hold words (from 0, both ascending), in page order.
// Errors: those of PDFium's reading first, then OCR's, then poppler's,
// unchanged.
[[nodiscard]] std::expected<std::vector<OcrReading>, std::string> read_pdf_output(
    pdf::EngineSession& session, std::span<const std::byte> pdf, std::span<const std::uint16_t> ocr_pages,
    std::span<const std::uint16_t> finding_pages, const PageReadings& readings);

// The raw content of a PDF, as ShownText::pieces hands it over. Requires:
// `pdf` outlives the function.
[[nodiscard]] std::function<void(const std::function<void(std::string_view)>&)> raw_pieces(
    std::span<const std::byte> pdf);

// What a written PDF still shows: each page's text layer (pages from 1), its
// raw content, then what OCR reads on `ocr_pages` and on those of
// `finding_pages` that hold pictures able to hold words (from 0, both
// ascending), in page order. Errors: those of read_page_texts and
// read_ocr_page_texts, unchanged.
[[nodiscard]] std::expected<std::vector<ShownText>, std::string> pdf_shown_texts(
    pdf::EngineSession& session, std::span<const std::byte> pdf, std::span<const std::uint16_t> ocr_pages,
    std::span<const std::uint16_t> finding_pages = {});

}  // namespace vq::pipeline
