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

namespace vq::pipeline {
namespace {

constexpr std::size_t kPagesBetweenHandBacks = 100;

}  // namespace

std::expected<std::vector<ShownText>, std::string> pdf_shown_texts(pdf::EngineSession& session,
                                                                   std::span<const std::byte> pdf,
                                                                   std::span<const std::uint16_t> ocr_pages,
                                                                   std::span<const std::uint16_t> finding_pages) {
  // poppler's reading, on a thread of its own, costs about as much as
  // PDFium's: the two run side by side.
  auto poppler_reading = std::async(std::launch::async, [pdf] { return pdf::read_poppler_page_texts(pdf); });
  // The pages read by OCR, and the other pages with findings whose pictures
  // can hold words: a name painted in one shows only there.
  std::vector<std::uint16_t> others;
  std::ranges::set_difference(finding_pages, ocr_pages, std::back_inserter(others));
  auto read_back = pdf::read_page_texts_and_pictures(session, pdf, others);
  if (!read_back) return std::unexpected(read_back.error());
  std::vector<std::string>* page_texts = &read_back->texts;
  std::vector<std::uint16_t> reread(ocr_pages.begin(), ocr_pages.end());
  reread.insert(reread.end(), read_back->pictured.begin(), read_back->pictured.end());
  std::ranges::sort(reread);
  std::vector<std::string> ocr_texts;
  if (!reread.empty()) {
    auto read = pdf::read_ocr_page_texts(session, pdf, reread);
    if (!read) return std::unexpected(read.error());
    ocr_texts = std::move(*read);
  }
  // A page's text is what either engine reads on it: poppler may show what
  // PDFium stopped short of, and so would a viewer built on poppler. The two
  // readings are joined by a NUL, which no value holds, so that none is found
  // across the join.
  auto poppler_read = poppler_reading.get();
  if (!poppler_read) return std::unexpected(poppler_read.error());
  std::vector<std::string>& poppler_texts = *poppler_read;
  const std::size_t page_count = std::max(page_texts->size(), poppler_texts.size());
  std::vector<ShownText> shown;
  shown.reserve(page_count + 1 + ocr_texts.size());
  for (std::size_t page = 0; page < page_count; ++page) {
    // The readings let go below lie in the reading thread's own heap, where
    // the texts made here cannot take their place: given back as they go,
    // they do not add up with those texts.
    if (page % kPagesBetweenHandBacks == 0) detect::hand_back_freed_memory();
    // Each reading goes once normalised: three copies of a long document's
    // text at once were a good part of the export's peak memory.
    std::string text = page < page_texts->size() ? normalize_for_match(std::exchange((*page_texts)[page], {}))
                                                 : std::string();
    if (page < poppler_texts.size()) {
      text += '\0';
      text += normalize_for_match(poppler_texts[page]);
    }
    // The words the layout breaks, read whole ("Bel trami", "Vander-⏎meersch"):
    // each engine's reading again where it has such a break.
    if (page < read_back->joined.size() && !read_back->joined[page].empty()) {
      text += '\0';
      text += normalize_for_match(std::exchange(read_back->joined[page], {}));
    }
    if (page < poppler_texts.size()) {
      const std::string joined = pdf::text_without_hyphen_breaks(std::exchange(poppler_texts[page], {}));
      if (!joined.empty()) {
        text += '\0';
        text += normalize_for_match(joined);
      }
    }
    shown.push_back({ShownPlace::page_text, static_cast<std::uint32_t>(page + 1), std::move(text), {}});
  }
  // The raw content comes piece by piece, each searched and then let go.
  ShownText raw{ShownPlace::raw_content, 0, {}, {}};
  raw.pieces = [pdf](const std::function<void(std::string_view)>& search) {
    std::string normalised;  // one buffer for every piece
    visit_pdf_raw_text(pdf, [&](std::string_view piece) {
      normalize_valid_for_match_into(piece, normalised);  // the pieces come valid
      search(normalised);
    });
  };
  shown.push_back(std::move(raw));
  for (std::size_t k = 0; k < ocr_texts.size(); ++k)
    shown.push_back({ShownPlace::ocr_page, std::uint32_t{reread[k]} + 1, normalize_for_match(ocr_texts[k]), {}});
  return shown;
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
                                                            std::span<const records::ReplacementItem> items,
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
