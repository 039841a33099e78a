// What the engine's content regeneration cannot write back. Rewriting a page
// regenerates its whole content stream from the engine's objects, and the
// engine writes no shading (sh), no text in a Type 3 font (it leaves the
// text object open), and no clip made of text (render modes 4 to 7): the
// drawing under it comes out as a solid bar. Inline images, path clips,
// stroked text, transparency and dashes come back as they were. A page
// with findings that holds such content is drawn as an image instead, its
// zones blacked in the pixels, with its remaining characters written over
// it as invisible text so that it can still be searched and copied.
#include <fmt/core.h>

#include <algorithm>
#include <cmath>

#include "text_layer/page_chars.h"
#include "writer/redaction_steps.h"

namespace vq::pdf {
namespace {

constexpr float kDotsPerInch = 150;

bool in_type3_font(fpdf::PAGEOBJECT object) {
  const auto& api = fpdf::pdfium();
  fpdf::FONT font = api.FPDFTextObj_GetFont(object);
  if (font == nullptr) return false;
  std::size_t length = 0;
  return api.FPDFFont_GetIsEmbedded(font) == 1 &&
         (!api.FPDFFont_GetFontData(font, nullptr, 0, &length) || length == 0);
}

// Form objects are written back as a reference to their own stream,
// untouched; what was flattened out of them is on the page itself.
bool unwritable(fpdf::PAGEOBJECT object) {
  const auto& api = fpdf::pdfium();
  switch (api.FPDFPageObj_GetType(object)) {
    case fpdf::kShadingObject:
      return true;
    case fpdf::kTextObject:
      return api.FPDFTextObj_GetTextRenderMode(object) >= 4 || in_type3_font(object);
    default:
      return false;
  }
}

}  // namespace

bool holds_unwritable_content(fpdf::PAGE page) {
  const auto& api = fpdf::pdfium();
  for (int i = 0;; ++i) {
    fpdf::PAGEOBJECT object = api.FPDFPage_GetObject(page, i);
    if (object == nullptr) return false;
    if (unwritable(object)) return true;
  }
}

std::expected<void, std::string> draw_page_as_image(PageWork& work, PageImageCause cause) {
  const auto& api = fpdf::pdfium();
  const float width = api.FPDF_GetPageWidthF(work.page), height = api.FPDF_GetPageHeightF(work.page);
  const int w = std::max(1, static_cast<int>(std::lround(width / 72 * kDotsPerInch)));
  const int h = std::max(1, static_cast<int>(std::lround(height / 72 * kDotsPerInch)));
  BitmapHandle bitmap(api.FPDFBitmap_CreateEx(w, h, fpdf::kBitmapBGRx, nullptr, 0));
  if (!bitmap) return std::unexpected(step_error("Écriture image"));
  api.FPDFBitmap_FillRect(bitmap.get(), 0, 0, w, h, 0xFFFFFFFFul);
  api.FPDF_RenderPageBitmap(bitmap.get(), work.page, 0, 0, w, h, 0, 0);
  // The pixels under every zone, with the margin of its cover, go black;
  // those of a picture over text it hides stay.
  for (std::size_t z = 0; z < work.zones.size(); ++z) {
    if (z < work.hidden_zones.size() && work.hidden_zones[z]) continue;
    const records::PageRect r = cover_rect(work.zones[z]);
    const int left = std::clamp(static_cast<int>(std::floor(r.x0 / width * static_cast<float>(w))), 0, w);
    const int right = std::clamp(static_cast<int>(std::ceil(r.x1 / width * static_cast<float>(w))), 0, w);
    const int top = std::clamp(static_cast<int>(std::floor((height - r.y1) / height * static_cast<float>(h))), 0, h);
    const int bottom = std::clamp(static_cast<int>(std::ceil((height - r.y0) / height * static_cast<float>(h))), 0, h);
    if (left < right && top < bottom) api.FPDFBitmap_FillRect(bitmap.get(), left, top, right - left, bottom - top, 0xFF000000ul);
  }

  for (int i = api.FPDFPage_CountObjects(work.page) - 1; i >= 0; --i) {
    fpdf::PAGEOBJECT object = api.FPDFPage_GetObject(work.page, i);
    if (object == nullptr || !api.FPDFPage_RemoveObject(work.page, object))
      return std::unexpected(step_error("Suppression objet"));
    api.FPDFPageObj_Destroy(object);
  }
  ObjectHandle image(api.FPDFPageObj_NewImageObj(work.document));
  if (!image || !api.FPDFImageObj_SetBitmap(nullptr, 0, image.get(), bitmap.get()))
    return std::unexpected(step_error("Écriture image"));
  api.FPDFPageObj_Transform(image.get(), width, 0, 0, height, 0, 0);
  if (!insert_object_at(work.page, 0, std::move(image))) return std::unexpected(step_error("Écriture image"));
  if (cause == PageImageCause::unreadable_text) {
    // Characters that read as nothing are not written back.
    for (std::size_t c = 0; c < work.chars.size() && c < work.removed.size(); ++c)
      if (maps_to_no_text(work.chars[c].text)) work.removed[c] = true;
    if (auto written = write_invisible_text(work); !written) return written;
    work.warn(fmt::format("Page {} : son texte ne dit pas ce que la page montre (police sans correspondance "
                          "Unicode) ; la page, lue par OCR, est remplacée par son image, zones noircies, sous un "
                          "texte invisible.",
                          work.page_number()));
    return {};
  }
  if (auto written = write_invisible_text(work); !written) return written;
  work.warn(fmt::format("Page {} : son contenu (dégradé, texte de type 3 ou détourage par du texte) ne peut pas être "
                        "réécrit sans perte ; la page est remplacée par son image, zones noircies, sous un texte "
                        "invisible.",
                        work.page_number()));
  return {};
}

}  // namespace vq::pdf
