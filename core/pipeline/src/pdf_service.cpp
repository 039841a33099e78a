#include "pdf_service.h"

#include <algorithm>
#include <future>
#include <iterator>
#include <utility>

#include "document_road.h"
#include "raw_text.h"
#include "vq/detect/parallel.h"
#include "vq/pdf/page_texts.h"
#include "vq/pdf/pdf_analysis.h"
#include "vq/pdf/pdf_restoring.h"
#include "vq/pdf/redacted_pdf.h"
#include "export_verification.h"
#include "vq/text/unicode.h"

namespace vq::pipeline {
namespace {

constexpr std::size_t kPagesBetweenHandBacks = 100;

// A text in the comparison form, written over `out`.
void normalise_into(std::string_view text, std::string& out) {
  if (text::is_valid_utf8(text))
    normalize_valid_for_match_into(text, out);
  else
    normalize_valid_for_match_into(text::lossy_utf8(text), out);
}

}  // namespace

std::expected<std::vector<OcrReading>, std::string> read_pdf_output(pdf::EngineSession& session,
                                                                  std::span<const std::byte> pdf,
                                                                  std::span<const std::uint16_t> ocr_pages,
                                                                  std::span<const std::uint16_t> finding_pages,
                                                                  const PageReadings& readings) {
  // poppler's reading, on a thread of its own, costs about as much as
  // PDFium's: the two run side by side. Each page is handed over as it is
  // read and let go, so that a long document's readings never add up.
  auto poppler_reading = std::async(std::launch::async, [pdf, &readings] {
    std::string normalised;  // one buffer for every page
    return pdf::visit_poppler_page_texts(pdf, [&](std::size_t page, std::string text) {
      normalise_into(text, normalised);
      readings.poppler(page, normalised);
      // The words the layout breaks, read whole ("Vander-⏎meersch").
      const std::string joined = pdf::text_without_hyphen_breaks(text);
      if (!joined.empty()) {
        normalise_into(joined, normalised);
        readings.poppler(page, normalised);
      }
    });
  });
  // The pages read by OCR, and the other pages with findings whose pictures
  // can hold words: a name painted in one shows only there.
  std::vector<std::uint16_t> others;
  std::ranges::set_difference(finding_pages, ocr_pages, std::back_inserter(others));
  std::string normalised;
  auto pictured = pdf::visit_page_texts_and_pictures(
      session, pdf, others, [&](std::size_t page, std::string text, std::string joined) {
        // What the engines let go of as they read is given back now and
        // then: left to the allocator, a long document's reading adds up.
        if (page > 0 && page % kPagesBetweenHandBacks == 0) detect::hand_back_freed_memory();
        normalise_into(text, normalised);
        readings.pdfium(page, normalised);
        // The words the layout breaks, read whole ("Bel trami").
        if (!joined.empty()) {
          normalise_into(joined, normalised);
          readings.pdfium(page, normalised);
        }
      });
  if (!pictured) return std::unexpected(pictured.error());
  std::vector<std::uint16_t> reread(ocr_pages.begin(), ocr_pages.end());
  reread.insert(reread.end(), pictured->begin(), pictured->end());
  std::ranges::sort(reread);
  std::vector<OcrReading> ocr;
  if (!reread.empty()) {
    auto read = pdf::read_ocr_page_texts(session, pdf, reread);
    if (!read) return std::unexpected(read.error());
    ocr.reserve(read->size());
    for (std::size_t k = 0; k < read->size(); ++k) ocr.push_back({reread[k], normalize_for_match((*read)[k])});
  }
  if (auto read = poppler_reading.get(); !read) return std::unexpected(read.error());
  // What the readings let go lies partly in the reading thread's own heap,
  // which what comes next cannot use.
  detect::hand_back_freed_memory();
  return ocr;
}

std::expected<std::vector<ShownText>, std::string> pdf_shown_texts(pdf::EngineSession& session,
                                                                   std::span<const std::byte> pdf,
                                                                   std::span<const std::uint16_t> ocr_pages,
                                                                   std::span<const std::uint16_t> finding_pages) {
  // A page's text is what either engine reads on it: poppler may show what
  // PDFium stopped short of, and so would a viewer built on poppler. The
  // readings are joined by a NUL, which no value holds, so that none is
  // found across the join.
  std::vector<std::string> pdfium_texts, poppler_texts;
  const auto keep_in = [](std::vector<std::string>& texts) {
    return [&texts](std::size_t page, std::string_view text) {
      if (texts.size() <= page) texts.resize(page + 1);
      if (!texts[page].empty()) texts[page] += '\0';
      texts[page] += text;
    };
  };
  auto ocr = read_pdf_output(session, pdf, ocr_pages, finding_pages, {keep_in(pdfium_texts), keep_in(poppler_texts)});
  if (!ocr) return std::unexpected(ocr.error());
  const std::size_t page_count = std::max(pdfium_texts.size(), poppler_texts.size());
  std::vector<ShownText> shown;
  shown.reserve(page_count + 1 + ocr->size());
  for (std::size_t page = 0; page < page_count; ++page) {
    std::string text = page < pdfium_texts.size() ? std::exchange(pdfium_texts[page], {}) : std::string();
    if (page < poppler_texts.size()) {
      text += '\0';
      text += poppler_texts[page];
      std::string().swap(poppler_texts[page]);
    }
    shown.push_back({ShownPlace::page_text, static_cast<std::uint32_t>(page + 1), std::move(text), {}});
  }
  shown.push_back({ShownPlace::raw_content, 0, {}, raw_pieces(pdf)});
  for (OcrReading& read : *ocr)
    shown.push_back({ShownPlace::ocr_page, std::uint32_t{read.page} + 1, std::move(read.text), {}});
  return shown;
}

std::function<void(const std::function<void(std::string_view)>&)> raw_pieces(std::span<const std::byte> pdf) {
  return [pdf](const std::function<void(std::string_view)>& search) {
    std::string normalised;  // one buffer for every piece
    visit_pdf_raw_text(pdf, [&](std::string_view piece) {
      normalize_valid_for_match_into(piece, normalised);  // the pieces come valid
      search(normalised);
    });
  };
}

std::expected<LoadedDocument, std::string> PdfService::load(const std::filesystem::path& path,
                                                            const DocumentFormat& format, Env& env) {
  auto bytes = read_whole(path, env);
  if (!bytes) return std::unexpected(bytes.error());
  return LoadedDocument{std::move(*bytes), std::string(output_extension(format)), SourceFormat{SourceFormat::Pdf{}},
                        false};
}

std::expected<records::Analysis, std::string> PdfService::analyse(const LoadedDocument& document,
                                                                  const detect::TermList& terms) {
  return pdf::analyse_pdf(session_, document.bytes, terms);
}

std::optional<std::string> PdfService::output_refusal(const LoadedDocument&) { return std::nullopt; }

std::expected<records::RedactionOutput, std::string> PdfService::write(const LoadedDocument& document,
                                                            std::vector<records::ReplacementItem> items,
                                                            records::ExportMode mode,
                                                            std::span<const std::string>) {
  return pdf::write_redacted_pdf(session_, document.bytes, items, mode);
}

std::expected<std::vector<ShownText>, std::string> PdfService::shown_texts(const LoadedDocument&,
                                                                           std::span<const std::byte> written,
                                                                           std::span<const std::uint16_t> ocr_pages,
                                                                           std::span<const std::uint16_t> finding_pages) {
  return pdf_shown_texts(session_, written, ocr_pages, finding_pages);
}

std::expected<records::Verification, std::string> PdfService::verify_output(
    const LoadedDocument&, std::span<const std::byte> written, std::span<const std::string> values,
    std::span<const std::uint16_t> ocr_pages, std::span<const std::uint16_t> finding_pages) {
  return verify_pdf_output(session_, written, values, ocr_pages, finding_pages);
}

std::expected<std::vector<std::byte>, std::string> PdfService::output_file(
    const LoadedDocument&, std::vector<std::byte> written) {
  return written;
}

std::expected<records::RestoredDocument, std::string> PdfService::restore(std::span<const std::byte> file,
                                                                 const DocumentFormat&,
                                                                 std::span<const table::Correspondence> entries) {
  return pdf::restore_pdf(session_, file, value_map(entries));
}

}  // namespace vq::pipeline
