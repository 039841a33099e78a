// Text that no reader can see: drawn first, then painted over by an opaque
// picture whose bounds hold it whole (a scanner's page laid over its own
// OCR layer the wrong way round, a logo over a leftover line). Its
// characters are removed like any other, but blacking the picture or
// covering it there would only hide the picture's own, unrelated content.
// Where OCR reads the value in the picture, the item's OCR boxes are zones
// of their own and are blacked as before.
#include <algorithm>
#include <cmath>

#include "writer/redaction_steps.h"

namespace vq::pdf {
namespace {

constexpr float kRotationTolerance = 0.001f;
constexpr float kTolerance = 0.5f;  // points the picture may fall short of the zone by

struct Picture {
  std::size_t index = 0;
  records::PageRect bounds;
};

bool holds(const records::PageRect& outer, const records::PageRect& inner) {
  return outer.x0 <= inner.x0 + kTolerance && outer.y0 <= inner.y0 + kTolerance && outer.x1 >= inner.x1 - kTolerance &&
         outer.y1 >= inner.y1 - kTolerance;
}

// An upright picture that paints every pixel of its bounds: no
// transparency of the graphics state, no soft mask or stencil, and every
// pixel opaque when the engine draws it alone.
bool paints_its_bounds(const PageWork& work, fpdf::PAGEOBJECT image) {
  const auto& api = fpdf::pdfium();
  fpdf::Matrix matrix{};
  if (!api.FPDFPageObj_GetMatrix(image, &matrix) || std::abs(matrix.b) > kRotationTolerance ||
      std::abs(matrix.c) > kRotationTolerance)
    return false;
  if (api.FPDFPageObj_HasTransparency(image)) return false;
  fpdf::ImageMetadata metadata{};
  if (!api.FPDFImageObj_GetImageMetadata(image, work.page, &metadata) || metadata.width == 0 || metadata.height == 0)
    return false;
  if (metadata.bits_per_pixel == 1 && metadata.colorspace == fpdf::kColorSpaceUnknown) return false;
  // Drawn alone at its own size, with its masks and colour key.
  const fpdf::Matrix native{static_cast<float>(metadata.width), 0, 0, static_cast<float>(metadata.height), 0, 0};
  if (!api.FPDFPageObj_SetMatrix(image, &native)) return false;
  BitmapHandle drawn(api.FPDFImageObj_GetRenderedBitmap(work.document, work.page, image));
  if (!api.FPDFPageObj_SetMatrix(image, &matrix) || !drawn || api.FPDFBitmap_GetFormat(drawn.get()) != fpdf::kBitmapBGRA)
    return false;
  const int width = api.FPDFBitmap_GetWidth(drawn.get()), height = api.FPDFBitmap_GetHeight(drawn.get());
  const int stride = api.FPDFBitmap_GetStride(drawn.get());
  const auto* pixels = static_cast<const std::uint8_t*>(api.FPDFBitmap_GetBuffer(drawn.get()));
  if (pixels == nullptr || width <= 0 || height <= 0 || stride < width * 4) return false;
  for (int row = 0; row < height; ++row) {
    const std::uint8_t* p = pixels + static_cast<std::ptrdiff_t>(row) * stride;
    for (int col = 0; col < width; ++col)
      if (p[col * 4 + 3] != 255) return false;
  }
  return true;
}

}  // namespace

std::vector<bool> zones_under_pictures(const PageWork& work) {
  std::vector<bool> hidden(work.zones.size(), false);
  const auto& api = fpdf::pdfium();
  // Who draws each character, and the pictures that could hold a zone.
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::vector<std::size_t> drawn_by(work.chars.size(), kNone);
  std::vector<Picture> pictures;
  for (int i = 0;; ++i) {
    fpdf::PAGEOBJECT object = api.FPDFPage_GetObject(work.page, i);
    if (object == nullptr) break;
    const int type = api.FPDFPageObj_GetType(object);
    if (type == fpdf::kTextObject) {
      for (const std::size_t c : work.object_chars.of(object))
        if (c < drawn_by.size()) drawn_by[c] = static_cast<std::size_t>(i);
    } else if (type == fpdf::kImageObject) {
      const auto bounds = object_bounds(object);
      if (bounds && std::ranges::any_of(work.zones, [&](const RedactionZone& z) { return z.char_index && holds(*bounds, z.rect); }))
        pictures.push_back({static_cast<std::size_t>(i), *bounds});
    }
  }
  if (pictures.empty()) return hidden;
  std::vector<int> opaque(pictures.size(), -1);  // unknown until asked
  for (std::size_t z = 0; z < work.zones.size(); ++z) {
    const RedactionZone& zone = work.zones[z];
    if (!zone.char_index) continue;
    // The removed characters the zone covers, and the last object drawing one.
    std::size_t last = 0;
    bool any = false;
    for (std::size_t c = 0; c < work.chars.size(); ++c) {
      if (c >= work.removed.size() || !work.removed[c] || !work.chars[c].box) continue;
      const records::PageRect& b = *work.chars[c].box;
      const float cx = (b.x0 + b.x1) / 2, cy = (b.y0 + b.y1) / 2;
      if (cx < zone.rect.x0 || cx > zone.rect.x1 || cy < zone.rect.y0 || cy > zone.rect.y1) continue;
      if (drawn_by[c] == kNone) {
        any = false;  // drawn inside a form, out of this reckoning: treated as seen
        last = kNone;
        break;
      }
      any = true;
      last = std::max(last, drawn_by[c]);
    }
    if (!any) continue;
    for (std::size_t p = 0; p < pictures.size() && !hidden[z]; ++p) {
      if (pictures[p].index <= last || !holds(pictures[p].bounds, zone.rect)) continue;
      if (opaque[p] < 0) {
        fpdf::PAGEOBJECT image = api.FPDFPage_GetObject(work.page, static_cast<int>(pictures[p].index));
        opaque[p] = image != nullptr && paints_its_bounds(work, image) ? 1 : 0;
      }
      hidden[z] = opaque[p] == 1;
    }
  }
  return hidden;
}

}  // namespace vq::pdf
