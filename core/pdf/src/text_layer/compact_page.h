// A page's characters as the analysis keeps them from reading to detection:
// the page text, where each character starts in it, and each character's box
// and whether it is blank. A PageChar list costs some 80 bytes and a string
// per character; this keeps about 7: the characters of a line mostly share
// the bottom and top of their boxes, which are then kept once for the run,
// and most start exactly where the one before ends, whose right edge then
// gives their left one. So a document of hundreds of pages stays within a
// few times its file size.
//
// A plain value: const methods may be called from any number of threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vq/pdf/page_char.h"
#include "vq/pdf/rects.h"
#include "vq/records/char_index.h"
#include "vq/records/page_rect.h"

namespace vq::pdf {

class CompactPage {
 public:
  CompactPage() = default;
  explicit CompactPage(std::span<const PageChar> chars);

  // The text fields concatenated, as page_text_with_offsets gives it.
  [[nodiscard]] const std::string& text() const { return text_; }
  [[nodiscard]] std::size_t size() const { return flags_.size(); }
  // Absent for a character without a box. Requires: i < size().
  [[nodiscard]] std::optional<records::PageRect> box(std::size_t i) const;
  // Whether the character's text is empty once trimmed of white space.
  // Requires: i < size().
  [[nodiscard]] bool blank(std::size_t i) const { return (flags_[i] & kBlank) != 0; }
  // How many characters start below the byte offset of the text (at most
  // size()): the character index of that offset.
  [[nodiscard]] std::size_t char_index(std::size_t byte_offset) const;

 private:
  static constexpr std::uint8_t kHasBox = 1;
  static constexpr std::uint8_t kBlank = 2;
  // The box's left edge is, bit for bit, the right edge of the character
  // before, which has a box too.
  static constexpr std::uint8_t kLeftIsPreviousRight = 4;
  // The rest of a flag byte holds the character's length in bytes.
  static constexpr unsigned kLengthShift = 3;
  static constexpr std::size_t kLongest = 0xFF >> kLengthShift;
  // A start is kept for every kStride-th character; the others are found
  // from it by their lengths. So is how many left edges are kept apart
  // before it.
  static constexpr std::size_t kStride = 64;

  [[nodiscard]] std::size_t length(std::size_t i) const { return flags_[i] >> kLengthShift; }

  // From character `first` on, the boxes' bottom and top, until the next band.
  struct Band {
    std::size_t first = 0;
    float y0 = 0, y1 = 0;
  };

  std::string text_;
  std::vector<float> right_edges_;  // x1 of each character; read only where kHasBox
  // x0 of each boxed character without kLeftIsPreviousRight, in order.
  std::vector<float> left_edges_;
  std::vector<Band> bands_;
  std::vector<std::uint8_t> flags_;
  std::vector<std::size_t> strided_starts_;
  // For every kStride-th character, how many left edges come before it.
  std::vector<std::uint32_t> strided_lefts_;
  // Every start, only when a character is longer than a flag byte can say.
  std::vector<std::size_t> all_starts_;
};

// char_range_rects over the kept characters: the same rectangles as over the
// PageChar list the page was made from.
[[nodiscard]] std::vector<RangeRect> char_range_rects(const CompactPage& page, records::CharIndex start,
                                                      records::CharIndex end);

}  // namespace vq::pdf
