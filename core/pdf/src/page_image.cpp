/*
 * Renders one PDF page to a packed RGB image of a requested width. The document and page are
 * opened for this call, the height follows from the page's proportions, PDFium draws into its own
 * four-byte bitmap, and the rows are then copied out as three bytes per pixel. The size is settled
 * before anything is allocated, and the bitmap's layout is checked before its memory is read.
 */
#include "vq/pdf/page_image.h"

#include <cmath>

#include "document.h"

namespace vq::pdf {
namespace {

// Beyond this the picture would take gigabytes; no image the application
// opened is that large.
constexpr double kMaxPixels = 400'000'000.0;

std::string render_error(std::string_view detail) { return "Rendu : " + std::string(detail); }

}  // namespace

std::expected<RgbImage, std::string> render_page_rgb(std::span<const std::byte> pdf, int index, std::uint32_t width) {
  auto document = open_pdf(pdf);
  if (!document) return std::unexpected(document.error());
  auto page = document->load_page(index);
  if (!page) return std::unexpected(page.error());

  const auto& api = fpdf::pdfium();
  const double page_width = api.FPDF_GetPageWidthF(page->get());
  const double page_height = api.FPDF_GetPageHeightF(page->get());
  // Keeps the page's proportions: a width of 1000 on a page of 595 by 842 points gives 1415 rows.
  const double height = std::round(static_cast<double>(width) * page_height / page_width);
  // Tested in double, before the casts: a page width of zero makes the height infinite or NaN, and
  // the pixel limit also keeps both sides, and four times the width, within an int.
  if (width == 0 || !std::isfinite(height) || height < 1 || static_cast<double>(width) * height > kMaxPixels)
    return std::unexpected(render_error("taille de l’image impossible"));
  const int w = static_cast<int>(width);
  const int h = static_cast<int>(height);

  BitmapHandle bitmap(api.FPDFBitmap_CreateEx(w, h, fpdf::kBitmapBGRx, nullptr, 0));
  if (!bitmap) return std::unexpected(render_error("impossible de créer l’image de la page"));
  // Rendering draws only the page's content, so the white paper must be laid down first.
  if (!api.FPDFBitmap_FillRect(bitmap.get(), 0, 0, w, h, 0xFFFFFFFFul))
    return std::unexpected(render_error("impossible de préparer l’image de la page"));
  api.FPDF_RenderPageBitmap(bitmap.get(), page->get(), 0, 0, w, h, 0, fpdf::kRenderAnnotations);

  const int format = api.FPDFBitmap_GetFormat(bitmap.get());
  const int stride = api.FPDFBitmap_GetStride(bitmap.get());
  const auto* buffer = static_cast<const std::uint8_t*>(api.FPDFBitmap_GetBuffer(bitmap.get()));
  // The copy below reads four bytes per pixel for w by h pixels, so each of these must hold or it
  // would read outside the buffer. The stride may exceed w * 4, which is why rows are found
  // through it.
  if ((format != fpdf::kBitmapBGRx && format != fpdf::kBitmapBGRA) || buffer == nullptr ||
      api.FPDFBitmap_GetWidth(bitmap.get()) != w || api.FPDFBitmap_GetHeight(bitmap.get()) != h || stride < w * 4)
    return std::unexpected(render_error("image de la page inutilisable"));

  RgbImage image;
  image.width = width;
  image.height = static_cast<std::uint32_t>(h);
  image.pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
  std::uint8_t* out = image.pixels.data();
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* row = buffer + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
    for (int x = 0; x < w; ++x, row += 4) {
      // The engine's bytes are blue, green, red; the page is opaque on white.
      *out++ = row[2];
      *out++ = row[1];
      *out++ = row[0];
    }
  }
  return image;
}

}  // namespace vq::pdf
