// The header segments of a JPEG stream (ITU-T T.81, B.1): the markers with
// their lengths that come before the first scan. Applications put text of
// their own there (APPn: Exif with its author and description, XMP, ICC
// profiles, comments), beside the two that decoding reads: the JFIF header
// (APP0) and Adobe's colour transform (APP14).
//
// Pure; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vq::pdf {

struct JpegSegment {
  std::uint8_t marker = 0;  // the byte after 0xFF
  std::size_t begin = 0;    // the 0xFF of the marker
  std::size_t end = 0;      // one past the segment's data
};

// The segments from the start of image to the first start of scan (not
// included); empty when the data does not begin as a JPEG. The walk stops at
// a segment whose length runs past the data.
[[nodiscard]] std::vector<JpegSegment> jpeg_header_segments(std::span<const std::uint8_t> data);

// Whether the segment is an application segment or a comment that decoding
// does not read: every APPn and COM but JFIF's APP0 and Adobe's APP14.
[[nodiscard]] bool is_application_text(std::span<const std::uint8_t> data, const JpegSegment& segment);

// Overwrites every segment that is_application_text with 0xFF bytes, which a
// decoder reads as fill before the next marker (T.81, B.1.1.2), so the data
// keeps its length. Returns how many segments were overwritten.
std::size_t blank_application_segments(std::span<std::uint8_t> data);

}  // namespace vq::pdf
