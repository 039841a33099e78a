// One page of a PDF as the commands that show it and select on it need it:
// its characters with their boxes (the text layer, or OCR through the
// engine's cache) together with the page's size, and its picture in RGBA on
// opaque white for the page view.
//
// view_render_size is pure. The others run on the caller's thread under the
// caller's engine session; reading a scanned page may fill the engine's OCR
// cache, and a later reading of the same page takes it from there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "vq/pdf/engine.h"
#include "vq/pdf/page_char.h"

namespace vq::pdf {

// The largest page picture the library draws, for the page view as for OCR:
// a bitmap of gigabytes for a sliver of a page is refused or scaled down.
inline constexpr std::uint32_t kMaxRenderHeight = 20000;
inline constexpr std::uint64_t kMaxRenderPixels = 40'000'000;

struct PageReading {
  std::vector<PageChar> chars;  // in the text layer's (or OCR's) order
  bool from_ocr = false;
  float width = 0;   // points
  float height = 0;  // points
};

// The characters of page `page_index` (from 0) and its size. Errors: those of
// opening the document ("Ce PDF est protégé par un mot de passe.", "PDF
// illisible : …"), "Page introuvable : …", and those of reading the page
// ("Lecture du texte : …", OCR's).
[[nodiscard]] std::expected<PageReading, std::string> read_page_chars(EngineSession& session,
                                                                      std::span<const std::byte> pdf,
                                                                      std::uint16_t page_index);

struct ImageSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const ImageSize&) const = default;
};

// A picture `width` pixels across of a page of the given size in points, as
// high as the page's proportions make it (rounded, at least 1). When that
// would pass kMaxRenderHeight or kMaxRenderPixels the width is lowered to
// keep the proportions, down to 1 pixel, and the height is capped for a
// page too narrow even for that. "Rendu : dimensions de page invalides" for
// a page size that is not positive and finite.
// Requires: width > 0.
[[nodiscard]] std::expected<ImageSize, std::string> view_render_size(float page_width, float page_height,
                                                                     std::uint32_t width);

struct RgbaImage {
  std::vector<std::uint8_t> pixels;  // rows top to bottom, R, G, B, A per pixel, no padding
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Page `page_index` drawn with its annotations on opaque white, at the size
// view_render_size gives for `width`. Errors: those of opening the document,
// "Page introuvable : …", "Rendu : …".
// Requires: width > 0.
[[nodiscard]] std::expected<RgbaImage, std::string> render_page_rgba(EngineSession& session,
                                                                     std::span<const std::byte> pdf,
                                                                     std::uint16_t page_index, std::uint32_t width);

}  // namespace vq::pdf
