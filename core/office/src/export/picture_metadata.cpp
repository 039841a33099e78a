#include "export/picture_metadata.h"

#include <array>
#include <cstdint>

namespace vq::office {
namespace {

std::uint32_t byte_at(std::string_view bytes, std::size_t i) { return static_cast<unsigned char>(bytes[i]); }

// JPEG (ITU T.81, with JFIF and EXIF): markers before the scan, each with
// its length. APP0 (JFIF), APP2 (the ICC profile) and APP14 (Adobe's colour
// transform) change how the picture is drawn and stay; the other APPn
// segments (EXIF and XMP in APP1, IPTC in APP13) and comments go.
std::optional<std::string> jpeg_without_metadata(std::string_view bytes) {
  std::string out(bytes.substr(0, 2));
  bool dropped = false;
  std::size_t pos = 2;
  while (true) {
    if (pos + 4 > bytes.size() || byte_at(bytes, pos) != 0xFF) return std::nullopt;
    const std::uint32_t marker = byte_at(bytes, pos + 1);
    // Fill bytes before a marker.
    if (marker == 0xFF) {
      ++pos;
      continue;
    }
    // The scan and what follows it are written as they are.
    if (marker == 0xDA || marker == 0xD9) break;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) return std::nullopt;
    const std::size_t length = byte_at(bytes, pos + 2) << 8 | byte_at(bytes, pos + 3);
    if (length < 2 || pos + 2 + length > bytes.size()) return std::nullopt;
    const bool metadata = marker == 0xFE || (marker >= 0xE1 && marker <= 0xEF && marker != 0xE2 && marker != 0xEE);
    if (metadata) {
      dropped = true;
    } else {
      out.append(bytes.substr(pos, 2 + length));
    }
    pos += 2 + length;
  }
  if (!dropped) return std::nullopt;
  out.append(bytes.substr(pos));
  return out;
}

// PNG (ISO/IEC 15948): chunks of a length, a type, the data and a CRC. The
// text chunks, EXIF and the time of the last change go.
std::optional<std::string> png_without_metadata(std::string_view bytes) {
  static constexpr std::array<std::string_view, 5> kMetadata = {"tEXt", "zTXt", "iTXt", "eXIf", "tIME"};
  std::string out(bytes.substr(0, 8));
  bool dropped = false;
  std::size_t pos = 8;
  while (pos < bytes.size()) {
    if (pos + 12 > bytes.size()) return std::nullopt;
    const std::size_t length = byte_at(bytes, pos) << 24 | byte_at(bytes, pos + 1) << 16 |
                               byte_at(bytes, pos + 2) << 8 | byte_at(bytes, pos + 3);
    if (length > bytes.size() - pos - 12) return std::nullopt;
    const std::string_view type = bytes.substr(pos + 4, 4);
    const std::size_t size = 12 + length;
    bool metadata = false;
    for (const std::string_view kind : kMetadata) metadata = metadata || type == kind;
    if (metadata) {
      dropped = true;
    } else {
      out.append(bytes.substr(pos, size));
    }
    pos += size;
    if (type == "IEND") break;
  }
  if (!dropped) return std::nullopt;
  out.append(bytes.substr(pos));
  return out;
}

}  // namespace

std::optional<std::string> picture_without_metadata(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xD8")) return jpeg_without_metadata(bytes);
  if (bytes.starts_with("\x89PNG\r\n\x1A\n")) return png_without_metadata(bytes);
  return std::nullopt;
}

}  // namespace vq::office
