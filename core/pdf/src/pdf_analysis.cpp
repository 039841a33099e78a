/*
 * Turns the bytes of a PDF into the analysis record: page facts, detections and warnings. Each
 * page is read in order, from PDFium's text layer or by OCR, and reduced to a compact reading;
 * detection then runs once over all the readings. Poppler serves as a second reader that reveals
 * pages where PDFium's text layer falls short. The page lists gathered during the loop become the
 * warnings at the end. An error on a page's forms or in its reading ends the whole analysis,
 * whereas a page that does not load just ends the loop.
 */
#include "vq/pdf/pdf_analysis.h"

#include <fmt/core.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <utility>

#include "allocation_guard.h"
#include "document.h"
#include "number_list.h"
#include "ocr.h"
#include "page_chars.h"
#include "pdf_analysis_passes.h"
#include "pdfium_api.h"
#include "poppler_reading.h"
#include "reading_comparison.h"

namespace vq::pdf {
namespace {

// Counts the page's top-level objects only: images nested inside a form object are not included,
// as PDFium lists the form as one object.
std::uint64_t image_count(const PdfPage& page) {
  const auto& api = fpdf::pdfium();
  const int objects = api.FPDFPage_CountObjects(page.get());
  std::uint64_t images = 0;
  for (int i = 0; i < objects; ++i) {
    fpdf::PAGEOBJECT object = api.FPDFPage_GetObject(page.get(), i);
    if (object != nullptr && api.FPDFPageObj_GetType(object) == fpdf::kImageObject) ++images;
  }
  return images;
}

// Builds the sentences in a fixed order: OCR, no text, partly unreadable. The OCR list holds
// zero-based indexes and is converted here, while the two others already hold page numbers from 1.
// An empty list gives no note, and a note without a sentence for this wording is left out.
std::vector<std::string> page_warnings(const std::vector<std::uint16_t>& ocr_pages,
                                       std::vector<std::uint32_t> unreadable_pages,
                                       std::vector<std::uint32_t> partly_unreadable_pages, AnalysisWording wording) {
  std::vector<PageNote> notes;
  if (!ocr_pages.empty()) {
    std::vector<std::uint32_t> numbers;
    for (const std::uint16_t index : ocr_pages) numbers.push_back(std::uint32_t{index} + 1);
    notes.push_back({PageNoteKind::read_by_ocr, std::move(numbers)});
  }
  if (!unreadable_pages.empty()) notes.push_back({PageNoteKind::no_readable_text, std::move(unreadable_pages)});
  if (!partly_unreadable_pages.empty())
    notes.push_back({PageNoteKind::partly_unreadable, std::move(partly_unreadable_pages)});
  std::vector<std::string> warnings;
  for (const PageNote& note : notes) {
    if (auto sentence = page_note_text(note, wording)) warnings.push_back(std::move(*sentence));
  }
  return warnings;
}

// What read_page hands back. As it fills them, partly_unreadable comes only with from_ocr, since
// such a page is read by OCR of poppler's drawing.
struct PageRead {
  std::vector<PageChar> chars;
  bool from_ocr = false;
  bool partly_unreadable = false;
};

// The page as page_chars reads it, unless poppler reads clearly more words
// on it than PDFium's text layer holds: PDFium then stopped short in the
// page's content, and what it missed it would not draw either, so the page
// is read by OCR of poppler's drawing of it, as a scan is.
std::expected<PageRead, std::string> read_page(PdfEngine& engine, std::uint64_t key, const PdfPage& page,
                                               std::uint16_t index, const PopplerDocument* second) {
  auto layer = text_layer_chars(page);
  if (!layer) return std::unexpected(layer.error());
  // The two libraries may disagree on the number of pages, so poppler is asked only for a page it
  // has.
  if (second != nullptr && index < second->page_count()) {
    // Both word counts come from the same word_count function, so that the comparison is between
    // like figures.
    const std::size_t pdfium_words = word_count(page_text_with_offsets(*layer).text);
    if (reads_clearly_more(word_count(second->page_text(index)), pdfium_words)) {
      const auto& api = fpdf::pdfium();
      const float width = api.FPDF_GetPageWidthF(page.get());
      auto chars = ocr_rendered_page(engine, key, index, width, api.FPDF_GetPageHeightF(page.get()),
                                     [&](RenderSize size) { return second->render_grey(index, size.width, width); });
      if (!chars) return std::unexpected(chars.error());
      // With both flags set the page appears in two lists, so with the PDF wording the user is
      // told both that OCR read it and that the engine missed part of it.
      return PageRead{std::move(*chars), true, true};
    }
  }
  // The layer is moved away only here, once the comparison above no longer needs it. This path
  // decides by itself whether the page needs OCR and reports it in from_ocr.
  auto read = chars_from_layer(engine, key, page, index, std::move(*layer));
  if (!read) return std::unexpected(read.error());
  return PageRead{std::move(read->chars), read->from_ocr, false};
}

}  // namespace

// Gives the French sentence for one note, or nothing when the wording has none: an analysed image
// is not told that it was read by OCR. The last return is reached only by a value outside the
// enumeration.
std::optional<std::string> page_note_text(const PageNote& note, AnalysisWording wording) {
  switch (note.kind) {
    case PageNoteKind::read_by_ocr:
      if (wording == AnalysisWording::image) return std::nullopt;
      return fmt::format(
          "Page(s) lue(s) par OCR : {}. La lecture d'une image peut manquer ou mal lire une donnée : relisez "
          "chaque page et tracez un cadre sur ce qui manque. Sur ces pages, le masquage noircit l'image et ne "
          "peut pas être annulé.",
          join_numbers(note.pages));
    case PageNoteKind::no_readable_text:
      return fmt::format("{} sans texte lisible : {}. {}",
                         wording == AnalysisWording::image ? "Image" : "Page(s)", join_numbers(note.pages),
                         "Aucun texte n'y a été reconnu : tracez des zones à la main si besoin.");
    case PageNoteKind::partly_unreadable:
      return fmt::format("Page(s) partiellement illisibles par le moteur PDF : {}. Vérifiez-les avant l'export.",
                         join_numbers(note.pages));
  }
  return std::nullopt;
}

static std::expected<records::Analysis, std::string> analyse_pdf_unguarded(PdfEngine& engine, std::span<const std::byte> pdf,
                                                          const detect::TermList& terms, AnalysisWording wording) {
  auto document = open_pdf(pdf);
  if (!document) return std::unexpected(document.error());
  // Computed once from the file's bytes and passed to every page reading, where the page index
  // completes it.
  const std::uint64_t key = document_key(pdf);
  const auto& api = fpdf::pdfium();

  std::vector<PageReading> pages;
  std::vector<std::uint16_t> ocr_pages;
  std::vector<std::uint32_t> unreadable_pages;
  std::vector<std::uint32_t> partly_unreadable_pages;
  // Without the module the pages are read as before; the export
  // verification, which cannot do without it, reports its absence.
  auto opened = PopplerDocument::open(pdf);
  // A null pointer here makes read_page skip the comparison for every page.
  const std::unique_ptr<PopplerDocument> second = opened ? std::move(*opened) : nullptr;
  // Page indexes are 16-bit in the records; a page the engine cannot load
  // ends the document as its last page does.
  for (int index = 0; index <= std::numeric_limits<std::uint16_t>::max(); ++index) {
    // Comes before the page is loaded, so a refusal here ends the analysis with an error instead
    // of passing for the end of the document. It is also called for the index just after the last
    // page.
    if (auto checked = document->check_forms(index); !checked) return std::unexpected(checked.error());
    auto page = document->load_page(index);
    if (!page) break;
    // The loop bound keeps the value within 16 bits. The counter itself is an int, so it can pass
    // 65535 and end the loop, which a 16-bit counter could not.
    const auto page_index = static_cast<std::uint16_t>(index);
    auto read = read_page(engine, key, *page, page_index, second.get());
    if (!read) return std::unexpected(read.error());
    // Widened before adding 1: index 65535 becomes page number 65536, which 16 bits cannot hold.
    if (read->partly_unreadable) partly_unreadable_pages.push_back(std::uint32_t{page_index} + 1);
    // Kept zero-based, unlike the two other lists, because it also goes into the analysis record
    // as page indexes.
    if (read->from_ocr) ocr_pages.push_back(page_index);

    PageReading reading;
    reading.info.index = page_index;
    reading.info.width = api.FPDF_GetPageWidthF(page->get());
    reading.info.height = api.FPDF_GetPageHeightF(page->get());
    reading.info.image_count = image_count(*page);
    // Characters marked as generated are left out of the count but stay in the reading passed to
    // detection.
    for (const PageChar& c : read->chars) {
      if (!c.generated) ++reading.info.char_count;
    }
    reading.info.ocr = read->from_ocr;
    if (!has_drawn_text(read->chars)) unreadable_pages.push_back(std::uint32_t{page_index} + 1);
    // Only the compact form outlives the page: the full records of a
    // document of hundreds of pages would take many times its size.
    reading.chars = CompactPage(read->chars);
    pages.push_back(std::move(reading));
  }

  // Runs after the loop because values found on one page are searched for on the others, earlier
  // pages included.
  DetectedPages detected = detect_pages(pages, terms);

  records::Analysis analysis;
  analysis.detections = std::move(detected.detections);
  analysis.warnings =
      page_warnings(ocr_pages, std::move(unreadable_pages), std::move(partly_unreadable_pages), wording);
  analysis.pages.reserve(pages.size());
  for (const PageReading& page : pages) analysis.pages.push_back(page.info);
  // Moved only now: page_warnings above still read this list.
  analysis.ocr_pages = std::move(ocr_pages);
  analysis.format = "pdf";
  analysis.classification = std::move(detected.classification);
  return analysis;
}

std::expected<records::Analysis, std::string> analyse_pdf(EngineSession& session, std::span<const std::byte> pdf,
                                                          const detect::TermList& terms, AnalysisWording wording) {
  // The whole analysis runs inside the wrapper, opening the document included, so its allocations
  // at every stage come under it.
  return without_allocation_failure([&] { return analyse_pdf_unguarded(session.engine(), pdf, terms, wording); });
}

}  // namespace vq::pdf
