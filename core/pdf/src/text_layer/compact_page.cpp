#include "text_layer/compact_page.h"

#include <algorithm>
#include <bit>

#include "text_layer/blank_text.h"

namespace vq::pdf {
namespace {

bool same_bits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

}  // namespace

CompactPage::CompactPage(std::span<const PageChar> chars) {
  std::size_t bytes = 0;
  bool long_char = false;
  for (const PageChar& c : chars) {
    bytes += c.text.size();
    long_char = long_char || c.text.size() > kLongest;
  }
  text_.reserve(bytes);
  right_edges_.resize(chars.size());
  flags_.reserve(chars.size());
  strided_starts_.reserve(chars.size() / kStride + 1);
  strided_lefts_.reserve(chars.size() / kStride + 1);
  if (long_char) all_starts_.reserve(chars.size());
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const PageChar& c = chars[i];
    if (i % kStride == 0) {
      strided_starts_.push_back(text_.size());
      strided_lefts_.push_back(static_cast<std::uint32_t>(left_edges_.size()));
    }
    if (long_char) all_starts_.push_back(text_.size());
    text_ += c.text;
    std::uint8_t flags = 0;
    if (c.box) {
      flags |= kHasBox;
      if (i > 0 && chars[i - 1].box && same_bits(chars[i - 1].box->x1, c.box->x0))
        flags |= kLeftIsPreviousRight;
      else
        left_edges_.push_back(c.box->x0);
      right_edges_[i] = c.box->x1;
      // Compared bit for bit, so that a NaN is kept as it came.
      if (bands_.empty() || !same_bits(bands_.back().y0, c.box->y0) || !same_bits(bands_.back().y1, c.box->y1))
        bands_.push_back(Band{i, c.box->y0, c.box->y1});
    }
    if (is_blank_text(c.text)) flags |= kBlank;
    if (!long_char) flags |= static_cast<std::uint8_t>(c.text.size() << kLengthShift);
    flags_.push_back(flags);
  }
}

std::optional<records::PageRect> CompactPage::box(std::size_t i) const {
  if ((flags_[i] & kHasBox) == 0) return std::nullopt;
  // A character with a box lies in a band: the first boxed character opened one.
  const auto after = std::upper_bound(bands_.begin(), bands_.end(), i,
                                      [](std::size_t index, const Band& band) { return index < band.first; });
  const Band& band = *(after - 1);
  float x0 = 0;
  if ((flags_[i] & kLeftIsPreviousRight) != 0) {
    x0 = right_edges_[i - 1];
  } else {
    // The left edges kept apart before this one: those before its stride's
    // first character, then those of the stride up to it.
    std::size_t kept = strided_lefts_[i / kStride];
    for (std::size_t k = i - i % kStride; k < i; ++k)
      if ((flags_[k] & (kHasBox | kLeftIsPreviousRight)) == kHasBox) ++kept;
    x0 = left_edges_[kept];
  }
  return records::PageRect{x0, band.y0, right_edges_[i], band.y1};
}

std::size_t CompactPage::char_index(std::size_t byte_offset) const {
  if (!all_starts_.empty())
    return static_cast<std::size_t>(std::lower_bound(all_starts_.begin(), all_starts_.end(), byte_offset) -
                                    all_starts_.begin());
  // The last kept start below the offset, then character by character: at
  // most kStride steps, since the next kept start is not below it.
  const auto after = std::lower_bound(strided_starts_.begin(), strided_starts_.end(), byte_offset);
  if (after == strided_starts_.begin()) return 0;
  std::size_t i = static_cast<std::size_t>(after - strided_starts_.begin() - 1) * kStride;
  std::size_t start = *(after - 1);
  while (i < size() && start < byte_offset) start += length(i++);
  return i;
}

}  // namespace vq::pdf
