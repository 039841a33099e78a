/*
 * Draws a loaded page onto a white bitmap made by the engine, then checks the size and layout it
 * reports, so that callers can read `width` four-byte pixels from each row.
 */
#include "text_layer/page_image_bitmap.h"

#include <utility>

namespace vq::pdf {

std::expected<PageBitmap, std::string> draw_page(const PdfPage& page, int width, int height, bool with_form_fields) {
  const auto& api = fpdf::pdfium();
  BitmapHandle bitmap(api.FPDFBitmap_CreateEx(width, height, fpdf::kBitmapBGRx, nullptr, 0));
  if (!bitmap) return std::unexpected(std::string("impossible de créer l’image de la page"));
  // Rendering paints over what the bitmap already holds, so the white must be in place first.
  if (!api.FPDFBitmap_FillRect(bitmap.get(), 0, 0, width, height, 0xFFFFFFFFul))
    return std::unexpected(std::string("impossible de préparer l’image de la page"));
  api.FPDF_RenderPageBitmap(bitmap.get(), page.get(), 0, 0, width, height, 0, fpdf::kRenderAnnotations);
  if (with_form_fields && page.form() != nullptr)
    api.FPDF_FFLDraw(page.form(), bitmap.get(), page.get(), 0, 0, width, height, 0, fpdf::kRenderAnnotations);

  const int format = api.FPDFBitmap_GetFormat(bitmap.get());
  const int stride = api.FPDFBitmap_GetStride(bitmap.get());
  const auto* pixels = static_cast<const std::uint8_t*>(api.FPDFBitmap_GetBuffer(bitmap.get()));
  // BGRA passes too, since its colour bytes sit at the same offsets as in BGRx.
  if ((format != fpdf::kBitmapBGRx && format != fpdf::kBitmapBGRA) || pixels == nullptr ||
      api.FPDFBitmap_GetWidth(bitmap.get()) != width || api.FPDFBitmap_GetHeight(bitmap.get()) != height ||
      stride < width * 4)
    return std::unexpected(std::string("image de la page inutilisable"));
  // `pixels` points into the bitmap's own buffer, so the handle travels with it to keep it alive.
  return PageBitmap{std::move(bitmap), pixels, width, height, stride};
}

}  // namespace vq::pdf
