/*
 * Puts original values back in place of the pseudonym labels of a PDF and returns the new file
 * with a count of replacements and a list of pseudonyms that have no value. Each page is surveyed
 * first, which yields the label texts and the pale boxes behind them, then each label found in the
 * map is removed and its value is written at the same origin, shrunk to fit the box. The page
 * batching code drives this through the PageEditing hooks, and the font loaded in begin serves the
 * edits until end.
 */
#include "vq/pdf/pdf_restoring.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/allocation_guard.h"
#include "engine/document.h"
#include "engine/document_saving.h"
#include "engine/page_batches.h"
#include "writer/redaction_steps.h"
#include "vq/detect/pseudonym.h"
#include "vq/text/unicode.h"
#include "writer/wide_text.h"

namespace vq::pdf {
namespace {

// The fill of the pale box the writer draws behind each pseudonym label.
constexpr unsigned kLabelRed = 232, kLabelGreen = 236, kLabelBlue = 244;
// Sizes and widths are in page units. Fitting starts from at least 4 and never shrinks below 3, so
// a long value may still run past its box.
constexpr float kMinimumStartSize = 4.0f;
constexpr float kMinimumSize = 3.0f;
constexpr float kBoxMargin = 2.0f;
constexpr float kMinimumWidth = 4.0f;

// A pseudonym label found on the page. The index is its position among the page's objects at
// survey time, so it holds only while nothing at a lower index is removed or inserted.
struct PseudonymRecord {
  std::string text;
  int index = 0;
  float x = 0, y = 0;
  float font_size = 0;
  records::PageRect bounds;
};

// Every kind of object by its rotated bounds, paths included.
std::optional<records::PageRect> object_bounds(fpdf::PAGEOBJECT object) {
  // The rotated bounds are four corners; they are reduced to an upright rectangle, which for
  // slanted text is larger than the text itself.
  fpdf::QuadPoints q{};
  if (!fpdf::pdfium().FPDFPageObj_GetRotatedBounds(object, &q)) return std::nullopt;
  return quad_bounds(q);
}

// The object's text through the page's text layer; empty when unreadable.
std::string object_text(fpdf::PAGEOBJECT object, fpdf::TEXTPAGE text_page) {
  if (text_page == nullptr) return {};
  const auto& api = fpdf::pdfium();
  // The first call only asks for the size in bytes, terminator included. A result below 2 cannot
  // hold even one UTF-16 unit.
  const unsigned long needed = api.FPDFTextObj_GetText(object, text_page, nullptr, 0);
  if (needed < 2) return {};
  // One unit more than needed, zero-filled: 12 bytes give 7 units, so the text stays terminated.
  std::vector<unsigned short> buffer(needed / 2 + 1, 0);
  const unsigned long got = api.FPDFTextObj_GetText(object, text_page, buffer.data(), buffer.size() * 2);
  if (got < 2 || got > buffer.size() * 2) return {};
  // The text ends at the first null unit or where the engine's count stops. A
  // lone surrogate reads as U+FFFD, which no pseudonym holds.
  return narrow_text(std::span(buffer).first(got / 2));
}

PseudonymRecord record_of(fpdf::PAGEOBJECT object, int index, std::string text, const records::PageRect& bounds) {
  const auto& api = fpdf::pdfium();
  // The lower left corner of the bounds stands in for the origin when the object's matrix cannot
  // be read.
  PseudonymRecord record{std::move(text), index, bounds.x0, bounds.y0, 0, bounds};
  fpdf::Matrix m{};
  const bool has_matrix = api.FPDFPageObj_GetMatrix(object, &m) != 0;
  if (has_matrix) {
    record.x = m.e;
    record.y = m.f;
  }
  float size = 0;
  if (!api.FPDFTextObj_GetFontSize(object, &size)) size = 0;
  // The drawn size is the font size times the matrix's vertical scale: size 1 under a scale of 11
  // gives 11. Without a matrix it is 0, which restore_page raises to its minimum.
  record.font_size = size * (has_matrix ? m.d : 0.0f);
  return record;
}

struct PageSurvey {
  std::vector<PseudonymRecord> records;
  std::vector<records::PageRect> label_boxes;
};

// Reads the page without changing it, so the indexes it records match the object list that
// restore_page starts from.
PageSurvey survey(fpdf::PAGE page) {
  const auto& api = fpdf::pdfium();
  PageSurvey found;
  TextPageHandle text_page(api.FPDFText_LoadPage(page));
  for (int index = 0;; ++index) {
    fpdf::PAGEOBJECT object = api.FPDFPage_GetObject(page, index);
    if (object == nullptr) break;
    const auto bounds = object_bounds(object);
    // An object without bounds is passed over, but the index still advances and stays in step with
    // the page.
    if (!bounds) continue;
    const int type = api.FPDFPageObj_GetType(object);
    if (type == fpdf::kTextObject) {
      const std::string text(text::trim(object_text(object, text_page.get())));
      // The trimmed text must read as a pseudonym as a whole; one inside a longer text object is
      // not looked for here.
      if (detect::read_pseudonym(text)) found.records.push_back(record_of(object, index, text, *bounds));
    } else if (type == fpdf::kPathObject) {
      unsigned r = 0, g = 0, b = 0, a = 0;
      if (api.FPDFPageObj_GetFillColor(object, &r, &g, &b, &a) && r == kLabelRed && g == kLabelGreen &&
          b == kLabelBlue)
        found.label_boxes.push_back(*bounds);
    }
  }
  return found;
}

// The text must end with a zero unit, since FPDFText_SetText is given no length. The object
// belongs to the returned handle until a page takes it.
std::expected<ObjectHandle, std::string> text_object(fpdf::DOCUMENT document, fpdf::FONT font,
                                                     const std::vector<unsigned short>& text, float size) {
  const auto& api = fpdf::pdfium();
  ObjectHandle object(api.FPDFPageObj_CreateTextObj(document, font, size));
  if (!object || !api.FPDFText_SetText(object.get(), text.data())) return std::unexpected(step_error("Texte"));
  return object;
}

bool append_pages(fpdf::DOCUMENT output, fpdf::DOCUMENT source) {
  const auto& api = fpdf::pdfium();
  const int count = api.FPDF_GetPageCount(source);
  // A source without pages counts as success, as there is no range to write for it.
  if (count <= 0) return true;
  // Page ranges count from 1, so three pages give "1-3"; the insertion index after it counts from
  // 0 and puts them at the end.
  const std::string range = "1-" + std::to_string(count);
  return api.FPDF_ImportPages(output, source, range.c_str(), api.FPDF_GetPageCount(output)) != 0;
}

// Replaces the page's pseudonyms, last object first so that removing one
// never moves the index of one still to come.
std::expected<void, std::string> restore_page(fpdf::DOCUMENT document, fpdf::PAGE page, fpdf::FONT font,
                                              const std::unordered_map<std::string, std::string>& values,
                                              records::RestoredDocument& out) {
  const auto& api = fpdf::pdfium();
  PageSurvey found = survey(page);
  // A page without pseudonyms returns before its content is regenerated, so its stream stays as it
  // was.
  if (found.records.empty()) return {};
  std::stable_sort(found.records.begin(), found.records.end(),
                   [](const PseudonymRecord& a, const PseudonymRecord& b) { return a.index > b.index; });

  for (const PseudonymRecord& record : found.records) {
    const auto value = values.find(record.text);
    // A pseudonym without a value keeps its label on the page and is listed once, however often it
    // occurs.
    if (value == values.end()) {
      if (std::find(out.unknown.begin(), out.unknown.end(), record.text) == out.unknown.end())
        out.unknown.push_back(record.text);
      continue;
    }
    float left = record.bounds.x0, right = record.bounds.x1;
    const float cx = (record.bounds.x0 + record.bounds.x1) / 2;
    const float cy = (record.bounds.y0 + record.bounds.y1) / 2;
    // The first pale box that contains the label's centre gives the width to fill; without one,
    // the label's own bounds do.
    for (const records::PageRect& box : found.label_boxes) {
      if (cx >= box.x0 && cx <= box.x1 && cy >= box.y0 && cy <= box.y1) {
        left = box.x0;
        right = box.x1;
        break;
      }
    }

    fpdf::PAGEOBJECT old = api.FPDFPage_GetObject(page, record.index);
    if (old == nullptr || !api.FPDFPage_RemoveObject(page, old) || !api.FPDFPage_GenerateContent(page))
      return std::unexpected(step_error("Suppression libellé"));
    // A removed object no longer belongs to the page, so this handle destroys it at the end of the
    // iteration or on an early return.
    ObjectHandle removed(old);

    // NaN is tested apart because std::max would return it: its comparison with the minimum is
    // false.
    const float start = std::isnan(record.font_size) ? kMinimumStartSize : std::max(record.font_size, kMinimumStartSize);
    const std::vector<unsigned short> wide = wide_text(value->second);
    float measured = 0;
    bool measurable = false;
    {
      // A throwaway object at the starting size gives the value's real width; it is never inserted
      // and is destroyed with this block.
      auto probe = text_object(document, font, wide, start);
      if (!probe) return std::unexpected(probe.error());
      if (const auto bounds = object_bounds(probe->get())) {
        measured = bounds->x1 - bounds->x0;
        measurable = true;
      }
    }
    const float available = std::max(right - left - kBoxMargin, kMinimumWidth);
    float size = start;
    // Width grows in proportion to size: at 10, a value 80 wide in a box 50 wide has 48 available
    // and drops to 10 * 48 / 80 = 6. A value that fits, or could not be measured, keeps the
    // starting size.
    if (measurable && measured > available && measured > 0)
      size = std::max(start * available / measured, kMinimumSize);

    auto restored = text_object(document, font, wide, size);
    if (!restored) return std::unexpected(restored.error());
    api.FPDFPageObj_SetFillColor(restored->get(), 20, 20, 20, 255);
    // Only a translation, since the size already includes the old matrix's scale.
    api.FPDFPageObj_Transform(restored->get(), 1, 0, 0, 1, record.x, record.y);
    // The new object goes to the end of the page's list, so the lower indexes still to be handled
    // stay valid.
    api.FPDFPage_InsertObject(page, restored->release());
    if (!api.FPDFPage_GenerateContent(page)) return std::unexpected(step_error("Texte"));
    ++out.replaced;
  }
  if (!api.FPDFPage_GenerateContent(page)) return std::unexpected(step_error("Régénération"));
  return {};
}

// The Helvetica of the document being edited, and each page's restoring.
class PageRestoring : public PageEditing {
 public:
  // Both arguments are kept as references and must outlive this object.
  PageRestoring(const std::unordered_map<std::string, std::string>& values, records::RestoredDocument& out)
      : values_(values), out_(out) {}
  std::expected<void, std::string> begin(fpdf::DOCUMENT document) override {
    // A font belongs to the document it was loaded into, so it is loaded for the document being
    // edited and dropped in end.
    font_.reset(fpdf::pdfium().FPDFText_LoadStandardFont(document, "Helvetica"));
    if (!font_) return std::unexpected(step_error("Texte"));
    return {};
  }
  std::expected<void, std::string> edit(fpdf::DOCUMENT document, fpdf::PAGE page, int /*index*/) override {
    return restore_page(document, page, font_.get(), values_, out_);
  }
  void end() override { font_.reset(); }

 private:
  const std::unordered_map<std::string, std::string>& values_;
  records::RestoredDocument& out_;
  FontHandle font_;
};

}  // namespace

static std::expected<records::RestoredDocument, std::string> restore_pdf_unguarded(
    std::span<const std::byte> pdf, const std::unordered_map<std::string, std::string>& values) {
  auto document = open_pdf(pdf);
  if (!document) return std::unexpected(document.error());
  records::RestoredDocument out;
  // The edits write their counts and unknown pseudonyms straight into out; only the bytes are
  // added after saving.
  PageRestoring restoring(values, out);
  auto output = edit_pages_into_new_document(*document, restoring, append_pages);
  if (!output) return std::unexpected(output.error());
  auto bytes = saved_bytes(output->get());
  if (!bytes) return std::unexpected(step_error("Enregistrement"));
  out.bytes = std::move(*bytes);
  return out;
}

std::expected<records::RestoredDocument, std::string> restore_pdf(
    EngineSession& /*session*/, std::span<const std::byte> pdf,
    const std::unordered_map<std::string, std::string>& values) {
  return without_allocation_failure([&] { return restore_pdf_unguarded(pdf, values); });
}

}  // namespace vq::pdf
