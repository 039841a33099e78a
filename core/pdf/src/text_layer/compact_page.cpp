#include "text_layer/compact_page.h"

#include <algorithm>
#include <bit>

#include "vq/text/unicode.h"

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
  x_edges_.resize(2 * chars.size());
  flags_.reserve(chars.size());
  strided_starts_.reserve(chars.size() / kStride + 1);
  if (long_char) all_starts_.reserve(chars.size());
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const PageChar& c = chars[i];
    if (i % kStride == 0) strided_starts_.push_back(text_.size());
    if (long_char) all_starts_.push_back(text_.size());
    text_ += c.text;
    std::uint8_t flags = 0;
    if (c.box) {
      flags |= kHasBox;
      x_edges_[2 * i] = c.box->x0;
      x_edges_[2 * i + 1] = c.box->x1;
      // Compared bit for bit, so that a NaN is kept as it came.
      if (bands_.empty() || !same_bits(bands_.back().y0, c.box->y0) || !same_bits(bands_.back().y1, c.box->y1))
        bands_.push_back(Band{i, c.box->y0, c.box->y1});
    }
    if (text::trim(c.text).empty()) flags |= kBlank;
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
  return records::PageRect{x_edges_[2 * i], band.y0, x_edges_[2 * i + 1], band.y1};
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
