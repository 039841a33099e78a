// Detections by block, and the coverage of a cell by them.
#include "analysis/block_detections.h"

#include <algorithm>

#include "vq/text/unicode.h"

namespace vq::office {

DetectionsByBlock::DetectionsByBlock(const std::vector<records::Detection>& detections) {
  dropped_.reserve(detections.size());
  for (std::size_t i = 0; i < detections.size(); ++i) add(i, detections[i]);
}

void DetectionsByBlock::add(std::size_t position, const records::Detection& d) {
  if (dropped_.size() <= position) dropped_.resize(position + 1, false);
  if (!d.block) return;
  if (by_block_.size() <= *d.block) by_block_.resize(std::size_t{*d.block} + 1);
  by_block_[*d.block].push_back(position);
}

void DetectionsByBlock::append(std::vector<records::Detection>& detections, records::Detection&& d) {
  detections.push_back(std::move(d));
  add(detections.size() - 1, detections.back());
}

void DetectionsByBlock::make_room(std::size_t detections, std::size_t blocks) {
  if (dropped_.size() < detections) dropped_.resize(detections, false);
  if (by_block_.size() < blocks) by_block_.resize(blocks);
}

std::vector<std::size_t> DetectionsByBlock::of(std::uint32_t block) const {
  std::vector<std::size_t> out;
  if (block >= by_block_.size()) return out;
  for (const std::size_t i : by_block_[block]) {
    if (!dropped_[i]) out.push_back(i);
  }
  return out;
}

void DetectionsByBlock::compact(std::vector<records::Detection>& detections) const {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < detections.size(); ++i) {
    if (i < dropped_.size() && dropped_[i]) continue;
    if (kept != i) detections[kept] = std::move(detections[i]);
    ++kept;
  }
  detections.resize(kept);
}

std::vector<CharRange> ranges_of(const std::vector<records::Detection>& detections,
                                 std::span<const std::size_t> positions) {
  std::vector<CharRange> ranges;
  ranges.reserve(positions.size());
  for (const std::size_t i : positions) {
    ranges.emplace_back(detections[i].char_start.value, detections[i].char_end.value);
  }
  return ranges;
}

bool covers_letters_and_digits(std::string_view text, CharRange field, std::vector<CharRange> ranges) {
  std::ranges::sort(ranges);
  std::size_t next = 0;
  std::size_t reach = 0;  // the furthest end of the ranges starting at or before p
  std::size_t p = 0;
  for (std::size_t pos = 0; pos < text.size() && p < field.second; ++p) {
    const char32_t c = text::next_code_point(text, pos);
    if (p < field.first) continue;
    for (; next < ranges.size() && ranges[next].first <= p; ++next) reach = std::max(reach, ranges[next].second);
    if (text::is_alphanumeric(c) && reach <= p) return false;
  }
  return true;
}

void tick_with_reason(std::vector<records::Detection>& detections, std::span<const std::size_t> positions,
                      const records::SharedText& reason) {
  for (const std::size_t i : positions) {
    if (detections[i].enabled) continue;
    detections[i].enabled = true;
    detections[i].reason = reason;
  }
}

}  // namespace vq::office
