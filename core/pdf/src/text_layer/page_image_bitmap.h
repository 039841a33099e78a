// A loaded page drawn into an engine bitmap, for the picture of a page and
// for OCR alike. Runs on the caller's thread; every engine call takes the
// engine call lock.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "engine/document.h"

namespace vq::pdf {

// Blue, green, red and one unused byte per pixel, rows `stride` bytes apart.
// The pixels belong to the bitmap.
struct PageBitmap {
  BitmapHandle bitmap;
  const std::uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
};

// The page on opaque white with its annotations and, when `with_form_fields`
// and the document has them, its form fields. Fails with a French detail for
// the caller to prefix: the bitmap cannot be made or prepared, or the engine
// hands back one of another size or layout.
// Requires: width > 0 and height > 0.
[[nodiscard]] std::expected<PageBitmap, std::string> draw_page(const PdfPage& page, int width, int height,
                                                               bool with_form_fields);

}  // namespace vq::pdf
