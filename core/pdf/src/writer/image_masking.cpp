#include <fmt/core.h>

#include <algorithm>
#include <cmath>

#include "writer/redaction_steps.h"

namespace vq::pdf {
namespace {

constexpr int kBitmapGray = 1;
constexpr int kBitmapBGR = 2;
// Points added around a zone before it is mapped to pixels.
constexpr float kPixelMargin = 0.6f;
constexpr float kRotationTolerance = 0.001f;

int bytes_per_pixel(int format) {
  switch (format) {
    case kBitmapGray:
      return 1;
    case kBitmapBGR:
      return 3;
    case fpdf::kBitmapBGRx:
    case fpdf::kBitmapBGRA:
      return 4;
    default:
      return 0;
  }
}

void paint_black(std::vector<std::uint8_t>& rgba, std::uint32_t width, const PixelRect& r) {
  for (std::uint32_t row = r.row0; row < r.row1; ++row) {
    auto* p = rgba.data() + (std::size_t{row} * width + r.col0) * 4;
    for (std::uint32_t col = r.col0; col < r.col1; ++col, p += 4) {
      p[0] = 0;
      p[1] = 0;
      p[2] = 0;
      p[3] = 255;
    }
  }
}


enum class WrittenForm : std::uint8_t { grey, colour, with_alpha };

// Replaces the image's data and encoding with the painted pixels. The engine
// writes a grey bitmap as DeviceGray, a BGR one as DeviceRGB, and a BGRA one
// as DeviceRGB with a soft mask made of its alpha: so an opaque image gets
// no soft mask it never had, and a grey one stays grey.
bool write_back(fpdf::PAGEOBJECT image, const std::vector<std::uint8_t>& rgba, std::uint32_t width,
                std::uint32_t height, WrittenForm form) {
  const auto& api = fpdf::pdfium();
  const int format = form == WrittenForm::grey     ? kBitmapGray
                     : form == WrittenForm::colour ? kBitmapBGR
                                                   : fpdf::kBitmapBGRA;
  const int bpp = bytes_per_pixel(format);
  BitmapHandle bitmap(api.FPDFBitmap_CreateEx(static_cast<int>(width), static_cast<int>(height), format, nullptr, 0));
  if (!bitmap) return false;
  auto* buffer = static_cast<std::uint8_t*>(api.FPDFBitmap_GetBuffer(bitmap.get()));
  const int stride = api.FPDFBitmap_GetStride(bitmap.get());
  if (buffer == nullptr || stride < static_cast<int>(width) * bpp) return false;
  for (std::uint32_t row = 0; row < height; ++row) {
    const std::uint8_t* from = rgba.data() + std::size_t{row} * width * 4;
    std::uint8_t* to = buffer + std::size_t{row} * static_cast<std::size_t>(stride);
    for (std::uint32_t col = 0; col < width; ++col, from += 4, to += bpp) {
      if (bpp == 1) {
        to[0] = from[0];
        continue;
      }
      to[0] = from[2];
      to[1] = from[1];
      to[2] = from[0];
      if (bpp == 4) to[3] = from[3];
    }
  }
  return api.FPDFImageObj_SetBitmap(nullptr, 0, image, bitmap.get()) != 0;
}

}  // namespace

std::optional<PixelRect> zone_pixel_rect(const records::PageRect& zone, const records::PageRect& bounds,
                                         std::uint32_t width, std::uint32_t height) {
  if (!overlaps(zone, bounds)) return std::nullopt;
  const auto [left, bottom, right, top] = bounds;
  const float w = right - left, h = top - bottom;
  const auto W = static_cast<float>(width), H = static_cast<float>(height);
  const float col0 = std::max(std::floor((zone.x0 - kPixelMargin - left) / w * W), 0.0f);
  const float col1 = std::min(std::ceil((zone.x1 + kPixelMargin - left) / w * W), W);
  const float row0 = std::max(std::floor((top - zone.y1 - kPixelMargin) / h * H), 0.0f);
  const float row1 = std::min(std::ceil((top - zone.y0 + kPixelMargin) / h * H), H);
  if (!(row0 < row1 && col0 < col1)) return std::nullopt;
  return PixelRect{static_cast<std::uint32_t>(col0), static_cast<std::uint32_t>(col1),
                   static_cast<std::uint32_t>(row0), static_cast<std::uint32_t>(row1)};
}

std::optional<std::vector<std::uint8_t>> rgba_pixels(std::span<const std::uint8_t> buffer, int format,
                                                     std::uint32_t width, std::uint32_t height, std::size_t stride) {
  const int bpp = bytes_per_pixel(format);
  if (bpp == 0) return std::nullopt;
  const std::size_t row_bytes = std::size_t{width} * static_cast<std::size_t>(bpp);
  if (height > 0 && (stride < row_bytes || buffer.size() < stride * (height - 1) + row_bytes)) return std::nullopt;

  std::vector<std::uint8_t> rgba(std::size_t{width} * height * 4);
  std::uint8_t* to = rgba.data();
  for (std::uint32_t row = 0; row < height; ++row) {
    const std::uint8_t* from = buffer.data() + row * stride;
    for (std::uint32_t col = 0; col < width; ++col, to += 4, from += bpp) {
      if (bpp == 1) {
        to[0] = to[1] = to[2] = from[0];
        to[3] = 255;
      } else {
        to[0] = from[2];
        to[1] = from[1];
        to[2] = from[0];
        to[3] = bpp == 3 ? 255 : from[3];
      }
    }
  }
  return rgba;
}

records::PageRect unmirrored_zone(const records::PageRect& zone, const records::PageRect& bounds, bool mirrored_x,
                                  bool mirrored_y) {
  records::PageRect out = zone;
  if (mirrored_x) {
    out.x0 = bounds.x0 + bounds.x1 - zone.x1;
    out.x1 = bounds.x0 + bounds.x1 - zone.x0;
  }
  if (mirrored_y) {
    out.y0 = bounds.y0 + bounds.y1 - zone.y1;
    out.y1 = bounds.y0 + bounds.y1 - zone.y0;
  }
  return out;
}

namespace {

// The image drawn alone at one pixel per sample, with its soft mask, its
// stencil mask or colour key applied: BGRA rows from the top, read in place.
struct DrawnAlone {
  BitmapHandle bitmap;
  const std::uint8_t* pixels = nullptr;
  std::size_t stride = 0;
};

// The object's matrix is put back before returning. Absent when the engine
// cannot draw the image at that size.
std::optional<DrawnAlone> drawn_alone(fpdf::DOCUMENT document, fpdf::PAGE page, fpdf::PAGEOBJECT image,
                                      const fpdf::Matrix& matrix, std::uint32_t width, std::uint32_t height) {
  const auto& api = fpdf::pdfium();
  const fpdf::Matrix native{static_cast<float>(width), 0, 0, static_cast<float>(height), 0, 0};
  if (!api.FPDFPageObj_SetMatrix(image, &native)) return std::nullopt;
  BitmapHandle drawn(api.FPDFImageObj_GetRenderedBitmap(document, page, image));
  const bool restored = api.FPDFPageObj_SetMatrix(image, &matrix) != 0;
  if (!restored || !drawn || api.FPDFBitmap_GetFormat(drawn.get()) != fpdf::kBitmapBGRA ||
      api.FPDFBitmap_GetWidth(drawn.get()) != static_cast<int>(width) ||
      api.FPDFBitmap_GetHeight(drawn.get()) != static_cast<int>(height))
    return std::nullopt;
  const int stride = api.FPDFBitmap_GetStride(drawn.get());
  const auto* pixels = static_cast<const std::uint8_t*>(api.FPDFBitmap_GetBuffer(drawn.get()));
  if (pixels == nullptr || stride < static_cast<int>(width) * 4) return std::nullopt;
  return DrawnAlone{std::move(drawn), pixels, static_cast<std::size_t>(stride)};
}

// Masks one image whose page-space bounds and matrix are known (the matrix
// may be unreadable). Only an engine failure to write the image back is an
// error; the rest leaves the image to the cover rectangle.
std::expected<void, std::string> mask_image(PageWork& work, fpdf::PAGEOBJECT image, const records::PageRect& bounds,
                                            const std::optional<fpdf::Matrix>& matrix) {
  const auto& api = fpdf::pdfium();
  if (matrix && (std::abs(matrix->b) > kRotationTolerance || std::abs(matrix->c) > kRotationTolerance)) {
    work.warn(fmt::format("Page {} : image pivotée non modifiée (seulement recouverte).", work.page_number()));
    return {};
  }

  std::optional<std::vector<std::uint8_t>> pixels;
  std::uint32_t width = 0, height = 0;
  bool grey = false;
  {
    BitmapHandle bitmap(api.FPDFImageObj_GetBitmap(image));
    if (bitmap) {
      width = static_cast<std::uint32_t>(std::max(api.FPDFBitmap_GetWidth(bitmap.get()), 0));
      height = static_cast<std::uint32_t>(std::max(api.FPDFBitmap_GetHeight(bitmap.get()), 0));
      const auto stride = static_cast<std::size_t>(std::max(api.FPDFBitmap_GetStride(bitmap.get()), 0));
      const auto* buffer = static_cast<const std::uint8_t*>(api.FPDFBitmap_GetBuffer(bitmap.get()));
      const int format = api.FPDFBitmap_GetFormat(bitmap.get());
      grey = format == kBitmapGray;
      if (buffer != nullptr) pixels = rgba_pixels({buffer, stride * height}, format, width, height, stride);
    }
  }
  // The engine's bitmap of an image leaves its masks out, and gives a
  // stencil as the grey of its bits. Drawn alone, the image shows what it
  // lets through (its alpha) and, for a stencil, the colour it paints in.
  fpdf::ImageMetadata metadata{};
  const bool stencil = api.FPDFImageObj_GetImageMetadata(image, work.page, &metadata) != 0 &&
                       metadata.bits_per_pixel == 1 && metadata.colorspace == fpdf::kColorSpaceUnknown;
  bool with_alpha = false;
  if (pixels) {
    const auto drawn = matrix ? drawn_alone(work.document, work.page, image, *matrix, width, height) : std::nullopt;
    if (drawn) {
      std::uint8_t* to = pixels->data();
      for (std::uint32_t row = 0; row < height; ++row) {
        const std::uint8_t* from = drawn->pixels + std::size_t{row} * drawn->stride;
        for (std::uint32_t col = 0; col < width; ++col, from += 4, to += 4) {
          if (stencil) {
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
          }
          to[3] = from[3];
          with_alpha = with_alpha || from[3] != 255;
        }
      }
    } else if (stencil) {
      pixels.reset();  // its bits alone would come back as an opaque negative
    }
  }
  if (!pixels) {
    work.warn(fmt::format("Page {} : image illisible, seulement recouverte.", work.page_number()));
    return {};
  }

  const auto [left, bottom, right, top] = bounds;
  if (right - left <= 0 || top - bottom <= 0) return {};
  // Row 0 is the image's top edge only when the image is drawn upright; a
  // mirrored one would be blacked on the opposite side of the finding.
  const bool mirrored_x = matrix && matrix->a < 0;
  const bool mirrored_y = matrix && matrix->d < 0;
  bool changed = false;
  for (const records::PageRect& zone : work.picture_zone_rects) {
    if (!overlaps(zone, bounds)) continue;
    if (const auto r = zone_pixel_rect(unmirrored_zone(zone, bounds, mirrored_x, mirrored_y), bounds, width, height)) {
      paint_black(*pixels, width, *r);
      changed = true;
    }
  }
  if (!changed) return {};
  const WrittenForm form = with_alpha         ? WrittenForm::with_alpha
                           : grey && !stencil ? WrittenForm::grey
                                              : WrittenForm::colour;
  if (!write_back(image, *pixels, width, height, form)) return std::unexpected(step_error("Écriture image"));
  ++work.report->images_modified;
  return {};
}

}  // namespace

std::expected<void, std::string> mask_images(PageWork& work, std::span<const std::size_t> images) {
  const auto& api = fpdf::pdfium();
  for (std::size_t index : images) {
    fpdf::PAGEOBJECT image = api.FPDFPage_GetObject(work.page, static_cast<int>(index));
    if (image == nullptr) return std::unexpected(step_error("Objet"));
    const auto bounds = object_bounds(image);
    if (!bounds) continue;
    fpdf::Matrix m{};
    const bool has_matrix = api.FPDFPageObj_GetMatrix(image, &m) != 0;
    if (auto done = mask_image(work, image, *bounds, has_matrix ? std::optional(m) : std::nullopt); !done) return done;
  }
  return {};
}

}  // namespace vq::pdf
