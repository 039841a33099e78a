#include "vq/pdf/pdf_analysis.h"

#include <fmt/core.h>

#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <utility>

#include "engine/allocation_guard.h"
#include "vq/detect/parallel.h"
#include "engine/document.h"
#include "text_layer/layout_breaks.h"
#include "analysis/number_list.h"
#include "ocr/ocr.h"
#include "ocr/ocr_cache.h"
#include "text_layer/page_chars.h"
#include "analysis/pdf_analysis_passes.h"
#include "engine/pdfium_api.h"
#include "analysis/picture_words.h"
#include "engine/page_counts.h"
#include "poppler/poppler_reading.h"
#include "poppler/poppler_word_counts.h"
#include "ocr/recognition_workers.h"
#include "analysis/reading_comparison.h"
#include "vq/text/unicode.h"

namespace vq::pdf {
namespace {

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

// A page as read: its characters, or the OCR that will give them. A page
// with a text layer whose pictures can hold words (a scan under a footer
// some tool added, a searchable scan, a signature or a letterhead) has both:
// its layer's characters, and the OCR of the whole page whose words inside
// `picture_areas` are kept.
struct PageRead {
  std::vector<PageChar> chars;
  std::optional<PendingOcr> ocr;
  bool from_ocr = false;
  bool partly_unreadable = false;
  std::vector<records::PageRect> picture_areas;
  // poppler's reading of a page that holds words PDFium's does not: the
  // detection reads it too, since OCR can misread what poppler holds whole.
  std::string second_reading;
};

// The page as page_chars reads it, unless poppler reads words on it that
// PDFium's text layer lacks (clearly more words, or any word PDFium does not
// read at all): PDFium then stopped short in the page's content, and what it
// missed it would not draw either, so the page is read by OCR of poppler's
// drawing of it, as a scan is, and poppler's own reading goes with it. An OCR
// is left running for the caller to collect. Pages where poppler reads no
// more words than PDFium cost nothing more.
std::expected<PageRead, std::string> read_page(PdfEngine& engine, std::uint64_t key, const PdfPage& page,
                                               std::uint16_t index, const PopplerDocument* second,
                                               PopplerWordCounts* second_words) {
  auto layer = text_layer_chars(page);
  if (!layer) return std::unexpected(layer.error());
  if (second_words != nullptr && index < second_words->page_count()) {
    const std::string pdfium_text = page_text(*layer);
    const std::size_t pdfium_words = word_count(pdfium_text);
    const std::size_t poppler_words = second_words->words_of(index);
    if (poppler_words > pdfium_words) {
      // The reading and the drawing need the document, which the count is
      // still using.
      second_words->wait_until_done();
      std::string poppler_text = second->page_text(index);
      if (reads_clearly_more(poppler_words, pdfium_words) ||
          holds_words_missing_from(poppler_text, reading_key(pdfium_text))) {
        const auto& api = fpdf::pdfium();
        const float width = api.FPDF_GetPageWidthF(page.get());
        auto ocr = start_rendered_ocr(engine, key, index, width, api.FPDF_GetPageHeightF(page.get()),
                                      [&](RenderSize size) { return second->render_grey(index, size.width, width); });
        if (!ocr) return std::unexpected(ocr.error());
        return PageRead{{}, std::move(*ocr), true, true, {}, std::move(poppler_text)};
      }
    }
  }
  // A layer of characters no font maps to text says nothing of what the page
  // shows: the page is read by OCR, as a scan is.
  if (text_layer_unreadable(*layer)) {
    auto ocr = start_page_ocr(engine, key, page, index);
    if (!ocr) return std::unexpected(ocr.error());
    return PageRead{{}, std::move(*ocr), true, false, {}, {}};
  }
  if (!needs_ocr(*layer, page)) {
    std::vector<records::PageRect> areas = has_drawn_text(*layer) ? picture_areas(page) : std::vector<records::PageRect>{};
    if (areas.empty()) return PageRead{std::move(*layer), std::nullopt, false, false, {}, {}};
    auto ocr = start_page_ocr(engine, key, page, index);
    if (!ocr) return std::unexpected(ocr.error());
    return PageRead{std::move(*layer), std::move(*ocr), false, false, std::move(areas), {}};
  }
  auto ocr = start_page_ocr(engine, key, page, index);
  if (!ocr) return std::unexpected(ocr.error());
  return PageRead{{}, std::move(*ocr), true, false, {}, {}};
}

// A waiting OCR: the page it reads and, for a page with a text layer, that
// layer and the areas of its pictures.
struct Recognising {
  std::size_t position = 0;
  PendingOcr ocr;
  std::vector<PageChar> layer;
  std::vector<records::PageRect> picture_areas;
  std::string second_reading;
};

// poppler's reading as characters after OCR's, past a generated line break:
// they have no box, so a finding there is placed where OCR reads its value.
void append_second_reading(PageReading& reading, std::vector<PageChar>& chars, std::string_view text,
                           std::span<const PageChar> recognised) {
  const records::PageRect everywhere{-1e9f, -1e9f, 1e9f, 1e9f};
  reading.ocr_words = picture_words(recognised, std::span(&everywhere, 1), {});
  PageChar line_break;
  line_break.text = "\n";
  line_break.generated = true;
  chars.push_back(std::move(line_break));
  reading.second_from = chars.size();
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    (void)text::next_code_point(text, pos);  // only the move past it counts
    PageChar c;
    c.text = std::string(text.substr(start, pos - start));
    chars.push_back(std::move(c));
  }
}

// The characters of a page read by OCR; for a page with a text layer, the
// layer's followed by the words OCR read in its pictures that the layer does
// not hold at the same place.
std::vector<PageChar> recognised_chars(PageReading& reading, Recognising& waiting, std::vector<PageChar> recognised) {
  if (waiting.picture_areas.empty()) return recognised;
  reading.picture_words = picture_words(recognised, waiting.picture_areas, waiting.layer);
  std::vector<PageChar> chars = std::move(waiting.layer);
  std::vector<PageChar> appended = picture_chars(reading.picture_words, recognised);
  if (!appended.empty()) {
    reading.picture_from = chars.size();
    chars.insert(chars.end(), std::make_move_iterator(appended.begin()), std::make_move_iterator(appended.end()));
  }
  return chars;
}

// What the analysis keeps of a page's characters; those of a second
// reading are not the page's own and are not counted.
void keep_chars(PageReading& reading, std::vector<PageChar> chars, bool& unreadable) {
  const std::size_t own = reading.second_from ? *reading.second_from : chars.size();
  for (std::size_t i = 0; i < own; ++i) {
    if (!chars[i].generated) ++reading.info.char_count;
  }
  // Detection reads whole the words a text layer's layout breaks: the
  // characters breaking them keep their index and lose their text.
  if (!reading.info.ocr)
    for (const std::size_t i : layout_break_chars(chars)) chars[i].text.clear();
  unreadable = !has_drawn_text(chars);
  // Only the compact form outlives the page: the full records of a
  // document of hundreds of pages would take many times its size.
  reading.chars = CompactPage(chars);
}

}  // namespace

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
  const std::uint64_t key = document_key(pdf);
  const auto& api = fpdf::pdfium();

  std::vector<PageReading> pages;
  std::vector<bool> unreadable, partly_unreadable;
  // Scanned pages are rendered one after the other and recognised on the
  // engine's workers meanwhile; their characters are collected in page
  // order. Only so many wait at once: a rendered page weighs megabytes.
  std::deque<Recognising> recognising;
  const std::size_t most_waiting = 2 * recognition_workers(engine).worker_count();
  const auto collect_oldest = [&]() -> std::expected<void, std::string> {
    Recognising waiting = std::move(recognising.front());
    recognising.pop_front();
    auto recognised = waiting.ocr.get();
    if (!recognised) return std::unexpected(recognised.error());
    PageReading& reading = pages[waiting.position];
    std::vector<PageChar> chars;
    if (waiting.second_reading.empty()) {
      chars = recognised_chars(reading, waiting, std::move(*recognised));
    } else {
      chars = *recognised;
      append_second_reading(reading, chars, waiting.second_reading, *recognised);
    }
    bool blank = false;
    keep_chars(reading, std::move(chars), blank);
    unreadable[waiting.position] = blank;
    return {};
  };
  // An error ends the analysis as it did page by page: one on an earlier
  // page, still being recognised, comes first.
  const auto fail = [&](std::string error) -> std::unexpected<std::string> {
    while (!recognising.empty()) {
      if (auto collected = collect_oldest(); !collected) return std::unexpected(collected.error());
    }
    return std::unexpected(std::move(error));
  };
  // Without the module the pages are read as before; the export
  // verification, which cannot do without it, reports its absence.
  auto opened = PopplerDocument::open(pdf);
  std::unique_ptr<PopplerDocument> second = opened ? std::move(*opened) : nullptr;
  std::optional<PopplerWordCounts> second_words;
  if (second) second_words.emplace(*second);
  // Page indexes are 16-bit in the records; a page the engine cannot load
  // ends the document as its last page does.
  for (int index = 0; index <= std::numeric_limits<std::uint16_t>::max(); ++index) {
    if (auto checked = document->check_forms(index); !checked) return fail(checked.error());
    auto page = document->load_page(index);
    if (!page) break;
    const auto page_index = static_cast<std::uint16_t>(index);
    auto read = read_page(engine, key, *page, page_index, second.get(), second_words ? &*second_words : nullptr);
    if (!read) return fail(read.error());

    PageReading reading;
    reading.info.index = page_index;
    reading.info.width = api.FPDF_GetPageWidthF(page->get());
    reading.info.height = api.FPDF_GetPageHeightF(page->get());
    reading.info.image_count = image_count(*page);
    reading.info.ocr = read->from_ocr;
    pages.push_back(std::move(reading));
    partly_unreadable.push_back(read->partly_unreadable);
    unreadable.push_back(false);
    if (read->ocr) {
      if (recognising.size() >= most_waiting) {
        if (auto collected = collect_oldest(); !collected) return fail(collected.error());
      }
      recognising.push_back({pages.size() - 1, std::move(*read->ocr), std::move(read->chars),
                             std::move(read->picture_areas), std::move(read->second_reading)});
    } else {
      bool blank = false;
      keep_chars(pages.back(), std::move(read->chars), blank);
      unreadable.back() = blank;
    }
  }
  while (!recognising.empty()) {
    if (auto collected = collect_oldest(); !collected) return std::unexpected(collected.error());
  }
  // Every page is read: the two engines' documents, which keep the parsed
  // content of every page they loaded, go before the detection.
  std::optional<std::string> disagreement = page_count_warning(pages.size(), second.get());
  second_words.reset();
  second.reset();
  { const PdfDocument closed = std::move(*document); }

  std::vector<std::uint16_t> ocr_pages;
  std::vector<std::uint32_t> unreadable_pages;
  std::vector<std::uint32_t> partly_unreadable_pages;
  for (std::size_t position = 0; position < pages.size(); ++position) {
    const std::uint32_t number = std::uint32_t{pages[position].info.index} + 1;
    if (partly_unreadable[position]) partly_unreadable_pages.push_back(number);
    if (pages[position].info.ocr) ocr_pages.push_back(pages[position].info.index);
    if (unreadable[position]) unreadable_pages.push_back(number);
  }

  DetectedPages detected = detect_pages_letting_go(pages, terms);

  records::Analysis analysis;
  analysis.detections = std::move(detected.detections);
  analysis.warnings =
      page_warnings(ocr_pages, std::move(unreadable_pages), std::move(partly_unreadable_pages), wording);
  if (disagreement) analysis.warnings.push_back(std::move(*disagreement));
  analysis.pages.reserve(pages.size());
  for (const PageReading& page : pages) analysis.pages.push_back(page.info);
  analysis.ocr_pages = std::move(ocr_pages);
  analysis.format = "pdf";
  analysis.classification = std::move(detected.classification);
  // The pages' records and detection's working memory are gone with the
  // detection; what they freed goes back before the next step.
  pages = std::vector<PageReading>();
  detect::hand_back_freed_memory();
  return analysis;
}

std::expected<records::Analysis, std::string> analyse_pdf(EngineSession& session, std::span<const std::byte> pdf,
                                                          const detect::TermList& terms, AnalysisWording wording) {
  return without_allocation_failure([&] { return analyse_pdf_unguarded(session.engine(), pdf, terms, wording); });
}

}  // namespace vq::pdf
