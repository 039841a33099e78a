/*
 * Reads the text of a document page by page, from the text layer or, for listed pages, by OCR. The
 * text layer reading walks the pages in order and hands a visitor each page's text in two forms,
 * as the engine gives it and with layout breaks undone; it also reports which candidate pages hold
 * pictures. The OCR reading renders pages while earlier ones are still being recognised and
 * returns the texts in the order asked for. A last function gathers the texts that
 * visit_poppler_page_texts reports.
 */
#include "vq/pdf/page_texts.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>

#include "engine/allocation_guard.h"
#include "engine/document.h"
#include "text_layer/layout_breaks.h"
#include "ocr/ocr.h"
#include "ocr/ocr_cache.h"
#include "text_layer/page_chars.h"
#include "analysis/picture_words.h"
#include "vq/text/errors.h"
#include "vq/text/unicode.h"

namespace vq::pdf {
namespace {

constexpr int kPagesPerOpening = 100;

// Characters one by one rather than a bounded rectangle: a rectangle taken
// from the page's width and height misses text on a page whose box does not
// start at the origin or that is rotated. Beside it, the text with the
// words the layout breaks read whole, when the page has any: a space the
// engine inferred between two letters whose boxes touch, then line-end and
// soft hyphens.
struct WholeText {
  std::string text;
  // Empty when no space was dropped and text_without_hyphen_breaks returned an empty string.
  std::string joined;
};

// Reads the codes and finds the spaces to drop under one engine lock, then builds both strings
// after releasing it.
WholeText whole_text(fpdf::TEXTPAGE text_page) {
  const auto& api = fpdf::pdfium();
  WholeText out;
  std::u32string codes;
  // Indices into `codes` of the spaces that `joined` leaves out.
  std::vector<std::size_t> touching;
  {
    // One lock for the page rather than one per character.
    auto lock = fpdf::lock_engine();
    const int count = api.FPDFText_CountChars.unlocked(text_page);
    // The engine reports failure as a negative count; unguarded, the cast would turn it into a
    // huge reservation.
    if (count > 0) {
      out.text.reserve(static_cast<std::size_t>(count));
      codes.reserve(static_cast<std::size_t>(count));
    }
    // `codes[i]` is the engine's character i, so one index serves the codes, `inferred` and the
    // engine calls.
    for (int i = 0; i < count; ++i) codes.push_back(api.FPDFText_GetUnicode.unlocked(text_page, i));
    const auto box_of = [&](std::size_t i) -> std::optional<records::PageRect> {
      fpdf::RectF r{};
      if (!api.FPDFText_GetLooseCharBox.unlocked(text_page, static_cast<int>(i), &r)) return std::nullopt;
      // The corners are sorted so that x0 <= x1 and y0 <= y1 whichever way round the engine gives
      // them.
      return records::PageRect{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                               std::max(r.top, r.bottom)};
    };
    std::vector<bool> inferred(codes.size(), false);
    // Both neighbours must exist, so the first and last characters are left out. Writing i + 1 <
    // size rather than i < size - 1 avoids unsigned wrap-around on an empty page.
    for (std::size_t i = 1; i + 1 < codes.size(); ++i) {
      if (codes[i] != U' ' || !text::is_alphabetic(codes[i - 1]) || !text::is_alphabetic(codes[i + 1])) continue;
      // Only 1 means the engine inferred the space; 0 is a space the document itself holds and -1
      // an error, and both are kept.
      if (api.FPDFText_IsGenerated.unlocked(text_page, static_cast<int>(i)) != 1) continue;
      inferred[i] = true;
      const auto before = box_of(i - 1), after = box_of(i + 1);
      if (before && after && pieces_touch(*before, *after)) touching.push_back(i);
    }
    // Finds further breaks, in letter-spaced words, from the same codes and boxes. It must stay
    // inside the locked block because box_of makes unlocked engine calls.
    const std::vector<std::size_t> spaced_letters = letter_spacing_breaks(
        codes.size(), [&](std::size_t i) { return text::is_alphabetic(codes[i]); },
        [&](std::size_t i) { return inferred[i]; }, box_of);
    touching.insert(touching.end(), spaced_letters.begin(), spaced_letters.end());
    // Both searches can name the same space. The copy loop below moves `next` on once per
    // character, so with {4, 4, 9} it would drop 4, stay stuck on the second 4 and keep 9; the
    // indices must be sorted and unique.
    std::ranges::sort(touching);
    touching.erase(std::unique(touching.begin(), touching.end()), touching.end());
  }
  for (const char32_t code : codes) append_engine_char(out.text, code);
  std::string spaced;
  if (!touching.empty()) {
    auto next = touching.begin();
    for (std::size_t i = 0; i < codes.size(); ++i) {
      if (next != touching.end() && *next == i) {
        ++next;
        continue;
      }
      append_engine_char(spaced, codes[i]);
    }
  }
  out.joined = text_without_hyphen_breaks(touching.empty() ? std::string_view(out.text) : std::string_view(spaced));
  // When the hyphen pass returns nothing, the text with its spaces dropped stands; if none was
  // dropped, `spaced` is empty too and so is `joined`.
  if (out.joined.empty()) out.joined = std::move(spaced);
  return out;
}

}  // namespace

// Walks pages and candidates in step, so the candidates must be in ascending order: given {5, 2},
// page 2 goes by while the walk still waits for 5. A candidate listed twice is reported once. When
// an error is returned, `visit` has already received the pages before it.
static std::expected<std::vector<std::uint16_t>, std::string> visit_page_texts_unguarded(
    std::span<const std::byte> pdf, std::span<const std::uint16_t> candidates, const PageTextVisit& visit) {
  auto document = open_pdf(pdf);
  if (!document) return std::unexpected(document.error());
  const auto& api = fpdf::pdfium();
  std::vector<std::uint16_t> pictured;
  auto candidate = candidates.begin();
  for (int index = 0;; ++index) {
    // The engine keeps the parsed content of every page it loaded until the
    // document closes: opened again now and then, a long document's reading
    // holds a few pages' worth.
    if (index > 0 && index % kPagesPerOpening == 0) {
      { const PdfDocument closed = std::move(*document); }
      // The old document was closed at the end of the block above, so two parsed copies are not
      // held at once. The page and text page are local to one turn of the loop, so none is still
      // open when its document closes.
      document = open_pdf(pdf);
      if (!document) return std::unexpected(document.error());
    }
    if (auto checked = document->check_forms(index); !checked) return std::unexpected(checked.error());
    auto page = document->load_page(index);
    // The page count is not asked for: the first index that does not load is taken as the end of
    // the document, not as an error.
    if (!page) break;
    TextPageHandle text_page(api.FPDFText_LoadPage(page->get()));
    if (!text_page) return std::unexpected(text::step_error("Texte", fpdf::engine_error_text(fpdf::kErrUnknown)));
    WholeText whole = whole_text(text_page.get());
    visit(static_cast<std::size_t>(index), std::move(whole.text), std::move(whole.joined));
    while (candidate != candidates.end() && *candidate < index) ++candidate;
    // Pictures are looked for on candidate pages only; with no candidates the result is empty.
    if (candidate != candidates.end() && *candidate == index && !picture_areas(*page).empty())
      pictured.push_back(*candidate);
  }
  return pictured;
}

// Gives one text per entry of `pages`, in the same order: results are taken from the front of the
// queue, whichever page is recognised first.
static std::expected<std::vector<std::string>, std::string> read_ocr_page_texts_unguarded(PdfEngine& engine,
                                                                         std::span<const std::byte> pdf,
                                                                         std::span<const std::uint16_t> pages) {
  auto document = open_pdf(pdf);
  if (!document) return std::unexpected(document.error());
  const std::uint64_t key = document_key(pdf);
  std::vector<std::string> texts;
  texts.reserve(pages.size());
  // Each page is rendered while the ones before it are recognised; a few
  // wait at most, a rendered page weighing megabytes.
  std::deque<PendingOcr> recognising;
  // With 4 workers the queue holds up to 8 pages. The next page is started before the oldest is
  // collected, so one more can exist for a moment.
  const std::size_t most_waiting = 2 * recognition_workers(engine).worker_count();
  const auto collect_oldest = [&]() -> std::expected<void, std::string> {
    auto chars = recognising.front().get();
    // Popped before the error test, so a failed result is not taken a second time when the queue
    // is drained.
    recognising.pop_front();
    if (!chars) return std::unexpected(chars.error());
    texts.push_back(page_text(*chars));
    return {};
  };
  // An error on an earlier page, still being recognised, comes first.
  const auto fail = [&](std::string error) -> std::unexpected<std::string> {
    while (!recognising.empty()) {
      if (auto collected = collect_oldest(); !collected) return std::unexpected(collected.error());
    }
    return std::unexpected(std::move(error));
  };
  for (const std::uint16_t index : pages) {
    if (auto checked = document->check_forms(index); !checked) return fail(checked.error());
    auto page = document->load_page(index);
    if (!page) return fail(text::step_error("Page", fpdf::engine_error_text(fpdf::kErrPage)));
    auto started = start_page_ocr(engine, key, *page, index);
    if (!started) return fail(started.error());
    if (recognising.size() >= most_waiting) {
      if (auto collected = collect_oldest(); !collected) return fail(collected.error());
    }
    recognising.push_back(std::move(*started));
  }
  while (!recognising.empty()) {
    if (auto collected = collect_oldest(); !collected) return std::unexpected(collected.error());
  }
  return texts;
}

std::expected<std::vector<std::string>, std::string> read_page_texts(EngineSession& /*session*/,
                                                                     std::span<const std::byte> pdf) {
  std::vector<std::string> texts;
  auto read = without_allocation_failure([&] {
    // Pages arrive from 0 upwards without gaps, so the text of page i ends up at texts[i]. On an
    // error the texts gathered so far are dropped.
    return visit_page_texts_unguarded(pdf, {}, [&](std::size_t, std::string text, std::string) {
      texts.push_back(std::move(text));
    });
  });
  if (!read) return std::unexpected(read.error());
  return texts;
}

std::expected<std::vector<std::uint16_t>, std::string> visit_page_texts_and_pictures(
    EngineSession& /*session*/, std::span<const std::byte> pdf, std::span<const std::uint16_t> candidates,
    const PageTextVisit& visit) {
  return without_allocation_failure([&] { return visit_page_texts_unguarded(pdf, candidates, visit); });
}

std::expected<std::vector<std::string>, std::string> read_ocr_page_texts(EngineSession& session,
                                                                         std::span<const std::byte> pdf,
                                                                         std::span<const std::uint16_t> pages) {
  return without_allocation_failure([&] { return read_ocr_page_texts_unguarded(session.engine(), pdf, pages); });
}

std::expected<std::vector<std::string>, std::string> read_poppler_page_texts(std::span<const std::byte> pdf) {
  std::vector<std::string> texts;
  // The page index is ignored: the texts keep the order in which they are reported.
  auto read = visit_poppler_page_texts(pdf, [&](std::size_t, std::string text) { texts.push_back(std::move(text)); });
  if (!read) return std::unexpected(read.error());
  return texts;
}

}  // namespace vq::pdf
