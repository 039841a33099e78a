// The text recogniser that reads scanned pages: given a page image it returns
// the recognised lines with their words and boxes. Everything done with those
// lines afterwards (order, separators, character boxes, caching) belongs to the
// OCR step, so every recogniser is treated alike.
//
// A recogniser is called by one thread at a time (the OCR step holds the
// engine call lock around recognise); implementations need no lock of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace vq::pdf {

// An 8-bit grey page image, rows top to bottom. The pixels are borrowed for
// the duration of one recognise call.
struct PageImage {
  std::span<const std::uint8_t> pixels;
  int width = 0;
  int height = 0;
  int stride = 0;            // bytes per row
  int dots_per_inch = 0;
};

// One recognised word: text without white space and its box in normalised
// image coordinates (0 to 1 across the image, origin bottom-left, y upwards).
struct OcrWord {
  std::string text;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// One recognised line, words in reading order.
struct OcrLine {
  std::vector<OcrWord> words;
};

class TextRecogniser {
 public:
  virtual ~TextRecogniser() = default;
  // Lines in the recogniser's own order; the error is a French detail.
  [[nodiscard]] virtual std::expected<std::vector<OcrLine>, std::string> recognise(const PageImage& image) = 0;
};

}  // namespace vq::pdf
