/*
 * Describes a decoded image to the PDF library in two parts, its pixels in memory and its place on
 * the page, and returns the PDF bytes or the library's error unchanged.
 */
#include "image_wrapping.h"

#include "vq/pdf/image_pdf.h"

namespace vq::pipeline {
namespace {

pdf::PixelFormat pixel_format(image::PixelLayout layout) {
  switch (layout) {
    case image::PixelLayout::Gray8:
      return pdf::PixelFormat::Gray8;
    case image::PixelLayout::Bgr8:
      return pdf::PixelFormat::Bgr8;
    case image::PixelLayout::Bgrx8:
    case image::PixelLayout::Bgra8:  // never here: decode_image lays alpha on white
      return pdf::PixelFormat::Bgrx8;
  }
  // Reached only by a value outside the cases above; with no default label, a compiler can still
  // warn about a layout added later.
  return pdf::PixelFormat::Bgrx8;
}

}  // namespace

std::expected<std::vector<std::byte>, std::string> wrap_image_in_pdf(pdf::EngineSession& session,
                                                             const image::DecodedImage& image, PageSize page) {
  const pdf::ImagePixels pixels{
      {image.pixels.data(), image.pixels.size()},
      static_cast<int>(image.width),
      static_cast<int>(image.height),
      static_cast<int>(image.stride),
      pixel_format(image.layout),
  };
  // The image's size comes from its pixels and not from the page: 800 pixels across cover 800 *
  // kPointsPerPixel points, whatever page.width is.
  const pdf::ImagePlacement placement{
      page.width,
      page.height,
      static_cast<float>(image.width) * kPointsPerPixel,
      static_cast<float>(image.height) * kPointsPerPixel,
  };
  return pdf::image_page_pdf(session, pixels, placement);
}

}  // namespace vq::pipeline
