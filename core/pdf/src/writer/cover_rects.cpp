/*
 * Paints an opaque rectangle over each zone that no picture hides and, when pseudonymising, writes
 * the zone's label on it. The geometry (margin, label position, label size) is worked out by
 * functions that touch no page, and draw_covers feeds their results to the engine. Page objects
 * paint in the order they are inserted, so a label must go in after its own rectangle.
 */
#include <algorithm>

#include "writer/redaction_steps.h"
#include "writer/wide_text.h"

namespace vq::pdf {
namespace {

struct Rgb {
  unsigned r, g, b;
};

constexpr Rgb kMaskFill{0, 0, 0};
constexpr Rgb kPseudonymFill{232, 236, 244};  // E8ECF4
constexpr Rgb kLabelText{30, 50, 110};
constexpr int kFillWinding = 2;
constexpr std::size_t kLabelFont = 1;  // Helvetica-Bold in the sans family

// The handle owns the path until release() passes it to the page, so a path that fails halfway is
// freed and never drawn.
bool fill_rectangle(fpdf::PAGE page, const records::PageRect& rect, Rgb colour) {
  const auto& api = fpdf::pdfium();
  const auto [left, bottom, right, top] = rect;
  ObjectHandle path(api.FPDFPageObj_CreateNewPath(left, bottom));
  if (!path) return false;
  const bool drawn = api.FPDFPath_MoveTo(path.get(), left, bottom) &&
                     api.FPDFPageObj_SetFillColor(path.get(), colour.r, colour.g, colour.b, 255) &&
                     api.FPDFPath_SetDrawMode(path.get(), kFillWinding, 0) &&
                     api.FPDFPath_LineTo(path.get(), left, top) && api.FPDFPath_LineTo(path.get(), right, top) &&
                     api.FPDFPath_LineTo(path.get(), right, bottom) && api.FPDFPath_Close(path.get());
  if (!drawn) return false;
  api.FPDFPage_InsertObject(page, path.release());
  return true;
}

// The text goes in without a length, so it must end in a zero unit. An empty handle means failure.
ObjectHandle label_object(fpdf::DOCUMENT document, fpdf::FONT font, float size, const std::vector<unsigned short>& text) {
  const auto& api = fpdf::pdfium();
  ObjectHandle object(api.FPDFPageObj_CreateTextObj(document, font, size));
  if (object && !api.FPDFText_SetText(object.get(), text.data())) object.reset();
  return object;
}

}  // namespace

records::PageRect cover_rect(const RedactionZone& zone) {
  // A line of characters has tight boxes; areas and boxes drawn by hand or by
  // OCR get a wider margin.
  const float m = zone.char_index ? 0.5f : 1.2f;
  // The corners are sorted first, so the margin grows outwards whichever way round the zone is
  // given: x from 100 to 150 becomes 99.5 to 150.5 with a character index, 98.8 to 151.2 without.
  const auto [x0, y0, x1, y1] = zone.rect;
  return records::PageRect{std::min(x0, x1) - m, std::min(y0, y1) - m, std::max(x0, x1) + m, std::max(y0, y1) + m};
}

// A zone tied to a character takes over its size, angle and origin, so the label stands on the
// replaced text's baseline. Without an origin it keeps that size and angle but starts from the
// zone's box.
LabelPlacement label_placement(const RedactionZone& zone, std::span<const PageChar> chars) {
  const auto [x0, y0, x1, y1] = zone.rect;
  const float mid = (y0 + y1) / 2;
  LabelPlacement placement;
  if (zone.char_index && zone.char_index->value < chars.size()) {
    const PageChar& c = chars[zone.char_index->value];
    placement.size = c.size > 0 ? c.size : 10.0f;
    placement.angle = c.angle;
    if (c.origin) {
      placement.x = c.origin->x;
      placement.y = c.origin->y;
      return placement;
    }
  } else {
    float size = (y1 - y0) * 0.7f;
    if (size < 5) size = 5;
    if (size > 12) size = 12;
    placement.size = size > 0 ? size : 10.0f;  // also catches an undefined height
  }
  placement.x = x0 + 1;
  // For a zone without a character and y from 100 to 110, the size is 7 and the baseline 105 -
  // 2.45 = 102.55.
  placement.y = mid - 0.35f * placement.size;
  return placement;
}

// Text width grows in proportion to size: at size 10, a label 80 wide in a zone 42 wide has 40
// available and comes out at size 5.
float fitted_label_size(float size, float width, const records::PageRect& zone) {
  const float available = std::max((zone.x1 - zone.x0) - 2, 4.0f);
  if (width > available && width > 0) return std::max(size * available / width, 4.0f);
  return size;
}

std::expected<void, std::string> draw_covers(PageWork& work) {
  const auto& api = fpdf::pdfium();
  fpdf::FONT font = work.fonts->sans[kLabelFont];
  const bool pseudonyms = work.mode == records::ExportMode::pseudonymise;
  for (std::size_t z = 0; z < work.zones.size(); ++z) {
    const RedactionZone& zone = work.zones[z];
    // Text a picture hides is gone; a cover would hide the picture there.
    if (z < work.hidden_zones.size() && work.hidden_zones[z]) continue;
    if (!fill_rectangle(work.page, cover_rect(zone), pseudonyms ? kPseudonymFill : kMaskFill))
      return std::unexpected(step_error("Rectangle"));
    if (!pseudonyms || !zone.label) continue;

    const LabelPlacement placement = label_placement(zone, work.chars);
    const auto text = wide_text(*zone.label);
    float size = placement.size;
    {
      // Measured before any rotation, so the bounds give the length along the text line. This
      // object never joins the page; if its bounds cannot be read, the size stays as placed.
      ObjectHandle measure = label_object(work.document, font, size, text);
      if (!measure) return std::unexpected(step_error("Libellé"));
      fpdf::QuadPoints q{};
      if (api.FPDFPageObj_GetRotatedBounds(measure.get(), &q)) {
        const records::PageRect bounds = quad_bounds(q);
        const float width = bounds.x1 - bounds.x0;
        size = fitted_label_size(size, width, zone.rect);
      }
    }
    ObjectHandle label = label_object(work.document, font, size, text);
    if (!label) return std::unexpected(step_error("Libellé"));
    (void)api.FPDFPageObj_SetFillColor(label.get(), kLabelText.r, kLabelText.g, kLabelText.b, 255);
    place_object(label.get(), placement.angle, placement.x, placement.y);
    api.FPDFPage_InsertObject(work.page, label.release());
  }
  return {};
}

}  // namespace vq::pdf
