// The word rule behind page_word_rects, apart from the engine so that it can
// be checked on characters made by hand. Pure.
#pragma once

#include <span>
#include <vector>

#include "vq/pdf/page_char.h"
#include "vq/pdf/rects.h"

namespace vq::pdf {

// Cuts the characters into words (a generated, blank or boxless character
// ends one; so does a character off the word's line, left of its start, or
// past a gap of 0.35 of the taller height) and returns each word's box as
// the interface draws it on a page `page_height` points tall.
[[nodiscard]] std::vector<records::ViewRect> word_boxes(std::span<const PageChar> chars, float page_height);

}  // namespace vq::pdf
