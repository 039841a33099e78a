/*
 * Builds a PDF in memory that holds one page showing one image. The steps run in a fixed order:
 * new document, page, image object filled from a bitmap wrapped around the caller's pixels,
 * scaling, content generation, then saving to bytes. Handles own each engine object along the way,
 * so an early return releases whatever exists by then. The first failing step ends the work and
 * comes back as an error text naming that step.
 */
#include "vq/pdf/image_pdf.h"

#include <string_view>

#include "engine/allocation_guard.h"
#include "engine/document_saving.h"
#include "engine/handles.h"
#include "engine/pdfium_api.h"
#include "vq/text/errors.h"

namespace vq::pdf {
namespace {

// FPDFBitmap_Gray and FPDFBitmap_BGR of PDFium's fpdfview.h.
constexpr int kBitmapGray = 1;
constexpr int kBitmapBGR = 2;

std::string engine_failure(std::string_view step) {
  // The creation calls leave no error code of their own behind.
  return text::step_error(step, fpdf::engine_error_text(fpdf::kErrUnknown));
}

// The format must agree with the layout of the caller's rows: one byte per pixel for Gray8, three
// for Bgr8, four for Bgrx8.
int bitmap_format(PixelFormat format) {
  switch (format) {
    case PixelFormat::Gray8:
      return kBitmapGray;
    case PixelFormat::Bgr8:
      return kBitmapBGR;
    case PixelFormat::Bgrx8:
      return fpdf::kBitmapBGRx;
  }
  // Reached only by a value outside the enumerators, which is read as three bytes per pixel.
  return kBitmapBGR;
}

}  // namespace

static std::expected<std::vector<std::byte>, std::string> image_page_pdf_unguarded(const ImagePixels& image,
                                                                  const ImagePlacement& placement) {
  const auto& api = fpdf::pdfium();

  auto created = new_document();
  if (!created) return std::unexpected(engine_failure("Création du PDF"));
  DocumentHandle document = std::move(*created);

  // The insertion index is the current page count, so the page goes after those already there; in
  // an empty document that is index 0.
  PageHandle page(api.FPDFPage_New(document.get(), api.FPDF_GetPageCount(document.get()), placement.page_width,
                                   placement.page_height));
  if (!page) return std::unexpected(engine_failure("Création de la page"));

  ObjectHandle object(api.FPDFPageObj_NewImageObj(document.get()));
  if (!object) return std::unexpected(engine_failure("Image"));
  {
    // The bitmap only wraps the caller's pixels; FPDFImageObj_SetBitmap copies
    // them into the image object and never writes through the pointer.
    BitmapHandle bitmap(api.FPDFBitmap_CreateEx(image.width, image.height, bitmap_format(image.format),
                                                const_cast<std::uint8_t*>(image.pixels.data()), image.stride));
    if (!bitmap) return std::unexpected(engine_failure("Image"));
    fpdf::PAGE pages[] = {page.get()};
    if (!api.FPDFImageObj_SetBitmap(pages, 1, object.get(), bitmap.get())) {
      return std::unexpected(engine_failure("Image"));
    }
  }
  // An image object covers the unit square until it is scaled: with an image_width of 200 and an
  // image_height of 100, its corner (1, 1) moves to (200, 100).
  api.FPDFPageObj_Transform(object.get(), placement.image_width, 0, 0, placement.image_height, 0, 0);
  api.FPDFPageObj_Transform(object.get(), 1, 0, 0, 1, 0, 0);
  // The page owns the object from here on.
  api.FPDFPage_InsertObject(page.get(), object.release());
  // Inserting the object changes only the page in memory; this call writes it into the content
  // stream that gets saved.
  if (!api.FPDFPage_GenerateContent(page.get())) return std::unexpected(engine_failure("Image"));
  page.reset();

  auto saved = saved_bytes(document.get());
  if (!saved) return std::unexpected(engine_failure("Enregistrement"));
  return std::move(*saved);
}

std::expected<std::vector<std::byte>, std::string> image_page_pdf(EngineSession& /*session*/, const ImagePixels& image,
                                                                  const ImagePlacement& placement) {
  return without_allocation_failure([&] { return image_page_pdf_unguarded(image, placement); });
}

}  // namespace vq::pdf
