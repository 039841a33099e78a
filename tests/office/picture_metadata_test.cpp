/*
 * Feeds small hand-built JPEG and PNG byte strings to picture_without_metadata and compares the
 * result with the bytes that should remain. Two helpers write a JPEG segment and a PNG chunk; the
 * table strings them together, and the expected side is the same list without the metadata pieces,
 * so the order and bytes of what stays are checked too.
 */
#include "export/picture_metadata.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vq::office {
namespace {

// A JPEG segment: its marker and its data behind the two-byte length.
std::string segment(unsigned char marker, const std::string& data) {
  // The length field counts its own two bytes but not the marker: "scan" has 4 characters, so 6 is
  // written as 00 06, high byte first.
  const std::size_t length = data.size() + 2;
  return std::string{'\xFF', static_cast<char>(marker), static_cast<char>(length >> 8),
                     static_cast<char>(length & 0xFF)} +
         data;
}

// A PNG chunk; the CRC is not checked here, so four zero bytes stand for it.
std::string chunk(const std::string& type, const std::string& data) {
  // Unlike a JPEG segment, a chunk counts its data alone, without type or CRC: "hdr" gives 00 00
  // 00 03.
  const std::size_t n = data.size();
  return std::string{static_cast<char>(n >> 24), static_cast<char>(n >> 16 & 0xFF), static_cast<char>(n >> 8 & 0xFF),
                     static_cast<char>(n & 0xFF)} +
         type + data + std::string(4, '\0');
}

const std::string kSoi = "\xFF\xD8";
const std::string kScan = segment(0xDA, "scan") + "\x12\x34\xFF\x00\x56\xFF\xD9";
const std::string kPng = "\x89PNG\r\n\x1A\n";

TEST(PictureMetadata, GoesAndThePictureStays) {
  const struct {
    const char* why;
    std::string picture;
    // No value means the picture is to be kept as it is, either because nothing has to go or
    // because its structure cannot be followed. The cut PNG shows the second: after the signature,
    // its 9 bytes hold the length 6, the type and one of the six data bytes.
    std::optional<std::string> expected;
  } cases[] = {
      {"EXIF, XMP, IPTC and a comment go; JFIF, the colour profile, Adobe's segment and the tables stay",
       kSoi + segment(0xE0, "JFIF") + segment(0xE1, "Exif Aurele Vintrac") + segment(0xE1, "http://ns.adobe.com/xap") +
           segment(0xED, "Photoshop IPTC") + segment(0xE2, "ICC_PROFILE") + segment(0xEE, "Adobe") +
           segment(0xFE, "par Aurele") + segment(0xDB, "table") + kScan,
       kSoi + segment(0xE0, "JFIF") + segment(0xE2, "ICC_PROFILE") + segment(0xEE, "Adobe") + segment(0xDB, "table") +
           kScan},
      {"fill bytes before a marker", kSoi + "\xFF\xFF" + segment(0xFE, "x") + kScan, kSoi + kScan},
      {"a JPEG without metadata keeps its bytes", kSoi + segment(0xE0, "JFIF") + kScan, std::nullopt},
      {"a segment longer than the file: left as it is", kSoi + segment(0xE1, "Exif").substr(0, 5), std::nullopt},
      {"a marker where a segment should start", kSoi + "xx" + segment(0xE1, "Exif") + kScan, std::nullopt},
      {"text, EXIF and time chunks of a PNG go",
       kPng + chunk("IHDR", "hdr") + chunk("tEXt", "Author\0Aurele") + chunk("iTXt", "x") + chunk("zTXt", "y") +
           chunk("eXIf", "z") + chunk("tIME", "t") + chunk("IDAT", "pixels") + chunk("IEND", ""),
       kPng + chunk("IHDR", "hdr") + chunk("IDAT", "pixels") + chunk("IEND", "")},
      {"a PNG cut inside a chunk", kPng + chunk("tEXt", "Author").substr(0, 9), std::nullopt},
      {"neither JPEG nor PNG", "GIF89a", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(picture_without_metadata(c.picture), c.expected) << c.why;
  }
}

}  // namespace
}  // namespace vq::office
