#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <optional>

#include "engine/allocation_guard.h"
#include "vq/detect/parallel.h"
#include "engine/document.h"
#include "engine/document_saving.h"
#include "text_layer/page_chars.h"
#include "engine/page_batches.h"
#include "engine/page_counts.h"
#include "writer/redaction_steps.h"
#include "vq/text/errors.h"

namespace vq::pdf {
namespace {

// Sans then serif, each indexed by italic * 2 + bold.
constexpr std::array<const char*, 8> kStandardFonts = {
    "Helvetica",  "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
    "Times-Roman", "Times-Bold",    "Times-Italic",      "Times-BoldItalic"};

void remove_annotations(fpdf::PAGE page, int index, records::ExportReport& report) {
  const auto& api = fpdf::pdfium();
  // Each removal shifts the rest down, so the next one is again at index 0;
  // the first count bounds the loop should the engine not shrink the list.
  const int initial = api.FPDFPage_GetAnnotCount(page);
  for (int round = 0; round < initial; ++round) {
    if (api.FPDFPage_GetAnnotCount(page) <= 0) return;
    AnnotationHandle annotation(api.FPDFPage_GetAnnot(page, 0));
    if (!annotation) return;
    const int at = api.FPDFPage_GetAnnotIndex(page, annotation.get());
    const bool removed = at != -1 && api.FPDFPage_RemoveAnnot(page, at) != 0;
    annotation.reset();
    if (!removed) {
      report.warnings.push_back(fmt::format("Page {} : une annotation n'a pas pu être supprimée.", index + 1));
      return;
    }
    ++report.annotations_removed;
  }
}

std::expected<void, std::string> run_page_steps(PageWork& work) {
  auto text = read_page_text(work.page);
  if (!text) return std::unexpected(text.error());
  work.chars = std::move(text->chars);
  work.object_chars = std::move(text->object_chars);
  work.removed = collect_removed_char_indexes(work.items, work.chars);

  if (auto flattened = flatten_nested_blocks(work); !flattened) return flattened;

  work.zones = page_zones(work.items, work.chars);
  work.zone_rects = zone_rects(work.zones);
  work.report->zones += work.zones.size();
  work.hidden_zones = zones_under_pictures(work);
  for (std::size_t z = 0; z < work.zones.size(); ++z)
    if (!work.hidden_zones[z]) work.picture_zone_rects.push_back(work.zone_rects[z]);

  if (fpdf::pdfium().FPDFPage_GetRotation(work.page) == 0) {
    // The analysis read a page whose layer says nothing of what it shows by
    // OCR; its glyphs cannot be told apart, so none can be taken out.
    const bool unreadable = text_layer_unreadable(work.chars);
    if (unreadable || holds_unwritable_content(work.page)) {
      const auto cause = unreadable ? PageImageCause::unreadable_text : PageImageCause::unwritable_content;
      if (auto drawn = draw_page_as_image(work, cause); !drawn) return drawn;
      return draw_covers(work);
    }
  }

  ObjectSelection selection = select_objects(work);
  // Images go first: they are addressed by the indexes just found, which the
  // text rewriting is about to shift.
  if (auto masked = mask_images(work, selection.images); !masked) return masked;
  if (auto rewritten = rewrite_text_objects(work, std::move(selection.rewrites)); !rewritten) return rewritten;
  if (auto unread = remove_unread_text_naming_values(work); !unread) return unread;
  drop_mark_texts_naming_values(work);
  return draw_covers(work);
}

// Only the pages travel: the source's information dictionary, outlines,
// attachments and other catalogue entries stay behind.
bool append_pages(fpdf::DOCUMENT output, fpdf::DOCUMENT source) {
  const auto& api = fpdf::pdfium();
  const int count = api.FPDF_GetPageCount(source);
  std::vector<int> indexes(static_cast<std::size_t>(std::max(count, 0)));
  std::iota(indexes.begin(), indexes.end(), 0);
  return api.FPDF_ImportPagesByIndex(output, source, indexes.data(), indexes.size(), api.FPDF_GetPageCount(output)) !=
         0;
}

// The fonts loaded into the document being edited, and the page steps.
class PageRedaction : public PageEditing {
 public:
  PageRedaction(std::span<const records::ReplacementItem> items, int page_count, records::ExportMode mode)
      : page_items_(static_cast<std::size_t>(std::max(page_count, 0))), mode_(mode) {
    for (const records::ReplacementItem& item : items)
      if (item.page < page_items_.size()) page_items_[item.page].push_back(&item);
  }

  std::expected<void, std::string> begin(fpdf::DOCUMENT document) override {
    const auto& api = fpdf::pdfium();
    for (std::size_t i = 0; i < kStandardFonts.size(); ++i) {
      loaded_fonts_.emplace_back(api.FPDFText_LoadStandardFont(document, kStandardFonts[i]));
      (i < 4 ? fonts_.sans[i] : fonts_.serif[i - 4]) = loaded_fonts_.back().get();
    }
    unicode_fonts_.emplace(document);
    fonts_.unicode = &*unicode_fonts_;
    return {};
  }

  std::expected<void, std::string> edit(fpdf::DOCUMENT document, fpdf::PAGE page, int index) override {
    remove_annotations(page, index, out.report);
    // Only pages with an index that fits an item's page field can hold items.
    const auto& items_here = page_items_[static_cast<std::size_t>(index)];
    if (items_here.empty()) return {};
    PageWork work;
    work.document = document;
    work.page = page;
    work.index = static_cast<std::uint16_t>(index);
    work.items = items_here;
    work.fonts = &fonts_;
    work.mode = mode_;
    work.report = &out.report;
    auto done = run_page_steps(work);
    if (!done) return done;
    for (std::string& value : vq::pdf::removed_values(work.items, work.chars))
      if (std::ranges::find(removed_values, value) == removed_values.end()) removed_values.push_back(std::move(value));
    return {};
  }

  // The fonts belong to the document they were loaded into.
  void end() override {
    if (unicode_fonts_) unicode_fonts_->release();
    unicode_fonts_.reset();
    loaded_fonts_.clear();
    fonts_ = {};
  }

  records::RedactionOutput out;
  // The folded texts of every page's items, each once.
  std::vector<std::string> removed_values;

 private:
  std::vector<std::vector<const records::ReplacementItem*>> page_items_;
  records::ExportMode mode_;
  std::vector<FontHandle> loaded_fonts_;
  std::optional<UnicodeFonts> unicode_fonts_;
  WriterFonts fonts_;
};

}  // namespace

std::string step_error(std::string_view label) {
  // These engine calls leave no error code of their own behind.
  return text::step_error(label, fpdf::engine_error_text(fpdf::kErrUnknown));
}

static std::expected<records::RedactionOutput, std::string> write_redacted_pdf_unguarded(PdfEngine& /*engine*/, std::span<const std::byte> bytes,
                                                           std::span<const records::ReplacementItem> items,
                                                           records::ExportMode mode) {
  auto source = open_pdf(bytes);
  if (!source) return std::unexpected(source.error());
  if (auto agreed = refuse_disagreeing_page_counts(bytes, source->page_count()); !agreed)
    return std::unexpected(agreed.error());
  PageRedaction redaction(items, source->page_count(), mode);
  auto output = edit_pages_into_new_document(*source, redaction, append_pages);
  if (!output) return std::unexpected(output.error());
  // A document edited in batches comes with its streams compressed (see
  // page_batches.h): its size is counted first.
  auto saved = saved_bytes(output->get(),
                           source->page_count() > kPagesPerBatch ? SaveSizing::counted_first : SaveSizing::grown);
  // The documents go before the file is cleaned: with their objects and the
  // save's growing buffer, they hold the writer's peak of memory, which is
  // handed back (see detect::hand_back_freed_memory) before the verification reads
  // the file.
  output->reset();
  { const PdfDocument closed = std::move(*source); }
  detect::hand_back_freed_memory();
  // Copying a page copies its thumbnail, an unmasked picture of the page, and
  // whatever else its dictionary and its resources hold beside the drawing;
  // and the new document got the engine's own information dictionary.
  if (!saved || !drop_saved_extras(*saved, redaction.removed_values)) return std::unexpected(step_error("Enregistrement"));
  redaction.out.bytes = std::move(*saved);
  return std::move(redaction.out);
}

std::expected<records::RedactionOutput, std::string> write_redacted_pdf(EngineSession& session,
                                                                        std::span<const std::byte> bytes,
                                                                        std::span<const records::ReplacementItem> items,
                                                                        records::ExportMode mode) {
  return without_allocation_failure(
      [&] { return write_redacted_pdf_unguarded(session.engine(), bytes, items, mode); });
}

}  // namespace vq::pdf
