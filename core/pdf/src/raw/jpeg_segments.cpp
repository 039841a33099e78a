/*
 * Walks the marker segments ahead of a JPEG's first scan and overwrites in place those that carry
 * application text. The walk yields byte offsets; a test on the marker and the first payload bytes
 * then picks the segments to blank. The offsets hold only for the data they were taken from, so
 * the test must be given those same bytes.
 */
#include "raw/jpeg_segments.h"

#include <algorithm>
#include <string_view>

namespace vq::pdf {
namespace {

constexpr std::uint8_t kStartOfImage = 0xD8;
constexpr std::uint8_t kStartOfScan = 0xDA;
constexpr std::uint8_t kEndOfImage = 0xD9;
constexpr std::uint8_t kComment = 0xFE;

bool starts_with(std::span<const std::uint8_t> data, std::size_t at, std::string_view prefix) {
  if (at + prefix.size() > data.size()) return false;
  return std::equal(prefix.begin(), prefix.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

}  // namespace

std::vector<JpegSegment> jpeg_header_segments(std::span<const std::uint8_t> data) {
  std::vector<JpegSegment> segments;
  if (data.size() < 4 || data[0] != 0xFF || data[1] != kStartOfImage) return segments;
  std::size_t pos = 2;
  while (pos + 1 < data.size()) {
    if (data[pos] != 0xFF) return segments;
    // Fill bytes before a marker.
    while (pos + 1 < data.size() && data[pos + 1] == 0xFF) ++pos;
    if (pos + 1 >= data.size()) return segments;
    const std::uint8_t marker = data[pos + 1];
    if (marker == kStartOfScan || marker == kEndOfImage) return segments;
    // Markers without a length: TEM and the restart markers.
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      pos += 2;
      continue;
    }
    if (pos + 4 > data.size()) return segments;
    // The length is big-endian and counts its own two bytes but not the marker: FF E1 00 10 gives
    // 16, so the segment spans 18 bytes, 14 of them payload.
    const std::size_t length = (std::size_t{data[pos + 2]} << 8) | data[pos + 3];
    // Segments found before a broken length are still returned.
    if (length < 2 || pos + 2 + length > data.size()) return segments;
    segments.push_back({marker, pos, pos + 2 + length});
    pos += 2 + length;
  }
  return segments;
}

bool is_application_text(std::span<const std::uint8_t> data, const JpegSegment& segment) {
  const std::size_t payload = segment.begin + 4;
  // The explicit 5 keeps the zero byte in the comparison; a view made from the bare literal would
  // end after four letters.
  if (segment.marker == 0xE0) return !starts_with(data, payload, std::string_view("JFIF\0", 5));
  if (segment.marker == 0xEE) return !starts_with(data, payload, "Adobe");
  return (segment.marker >= 0xE1 && segment.marker <= 0xEF) || segment.marker == kComment;
}

std::size_t blank_application_segments(std::span<std::uint8_t> data) {
  std::size_t blanked = 0;
  // The walk is complete before the first overwrite, so blanking cannot disturb the offsets still
  // to be used.
  for (const JpegSegment& segment : jpeg_header_segments(data)) {
    if (!is_application_text(data, segment)) continue;
    std::fill(data.begin() + static_cast<std::ptrdiff_t>(segment.begin),
              data.begin() + static_cast<std::ptrdiff_t>(segment.end), std::uint8_t{0xFF});
    ++blanked;
  }
  return blanked;
}

}  // namespace vq::pdf
