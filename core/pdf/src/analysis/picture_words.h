// The pictures of a page that has a text layer: which of them are read by
// OCR, the words read there that the text layer does not already hold at the
// same place, and where in them a given value is read.
//
// picture_areas calls the engine on the caller's thread; the rest are pure
// functions of their arguments, safe from any thread.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/document.h"
#include "vq/pdf/page_char.h"
#include "vq/records/page_rect.h"

namespace vq::pdf {

// One word OCR read in a picture.
struct PictureWord {
  std::string text;
  records::PageRect box;        // page space, as OCR estimated it
  std::size_t line = 0;         // OCR line, from 0
  std::size_t first = 0;        // its characters in the OCR list: first..end
  std::size_t end = 0;
  bool doubled = false;         // the text layer holds it at that place
  bool operator==(const PictureWord&) const = default;
};

// Whether a picture drawn over these bounds is large enough to hold a word
// in small print.
[[nodiscard]] bool holds_words(const records::PageRect& bounds);

// The bounds of the page's own pictures (top-level image objects) that can
// hold words; a page without any costs one pass over its objects.
[[nodiscard]] std::vector<records::PageRect> picture_areas(const PdfPage& page);

// The words of a whole-page OCR reading whose box centre lies in one of the
// areas, each flagged when the text layer already holds it there (the same
// letters and digits among the layer's characters around its box).
[[nodiscard]] std::vector<PictureWord> picture_words(std::span<const PageChar> recognised,
                                                     std::span<const records::PageRect> areas,
                                                     std::span<const PageChar> layer);

// The characters to follow the text layer's: the words not doubled, copied
// from the OCR list, a generated line break before the first and between
// lines, a generated space between words of one line.
[[nodiscard]] std::vector<PageChar> picture_chars(std::span<const PictureWord> words,
                                                  std::span<const PageChar> recognised);

// The box of every run of consecutive words of one line whose letters and
// digits, joined, are exactly those of `value`.
[[nodiscard]] std::vector<records::PageRect> boxes_of_value(std::string_view value,
                                                            std::span<const PictureWord> words);

}  // namespace vq::pdf
