/*
 * Decodes small images built in memory and checks the pixels, size, layout or error text that
 * decode_image gives back. The fixtures encode known pixels, the decoder reads the bytes, and
 * rgb_at brings its result back to red, green, blue for comparison. Lossless formats are compared
 * exactly, JPEG within a tolerance and away from colour edges. The refusal tests patch or cut the
 * header of a valid file, so that one chosen step of the decoding fails.
 */
#include "vq/image/decoding.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <string>

#include "image_fixtures.h"

namespace vq::image {
namespace {

using test::Bytes;
using test::Pixels;
using test::Rgb;

// Colours are compared as text so that a failure shows numbers; to_string widens the 8-bit
// channels, which a stream would print as characters.
std::string describe(const Rgb& c) {
  return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + ")";
}

// Six distinct colours on a 3 × 2 image: any swap of rows, columns or
// channels shows.
Rgb palette(std::uint32_t x, std::uint32_t y) {
  // Indexed by row, then column: x must stay below 3 and y below 2.
  static constexpr Rgb kColours[2][3] = {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}},
                                         {{10, 20, 30}, {200, 150, 100}, {255, 255, 255}}};
  return kColours[y][x];
}

// All these formats keep samples exactly, so the comparison allows no tolerance. Three pixels of 3
// bytes make 9 bytes a row, which BMP pads to 12: a decoder that ignored the padding would shift
// the second row.
TEST(DecodeImage, EveryLosslessFormatGivesTheSamePixels) {
  const Pixels source = test::rgb_image(3, 2, palette);
  struct Case {
    const char* format;
    Bytes file;
  };
  const Case cases[] = {
      {"PNG", test::encode_png(source)},
      {"PNG 16 bits", test::encode_png(source, true)},
      {"TIFF", test::encode_tiff(source)},
      {"WebP lossless", test::encode_webp(source)},
      {"BMP", test::encode_bmp(source)},
      {"BMP stored top row first", test::encode_bmp(source, true)},
  };
  for (const Case& c : cases) {
    auto image = decode_image(c.file);
    // The size checks below must also stop the test, as rgb_at computes an offset without checking
    // it against the image.
    ASSERT_TRUE(image) << c.format << ": " << image.error();
    ASSERT_EQ(image->width, 3u) << c.format;
    ASSERT_EQ(image->height, 2u) << c.format;
    for (std::uint32_t y = 0; y < 2; ++y) {
      for (std::uint32_t x = 0; x < 3; ++x) {
        EXPECT_EQ(describe(test::rgb_at(*image, x, y)), describe(palette(x, y)))
            << c.format << " pixel (" << x << ", " << y << ")";
      }
    }
  }
}

TEST(DecodeImage, GreyPngStaysGrey) {
  // Width, height, channels, then the samples: two grey pixels, of which the second, 200, must
  // come back as (200, 200, 200).
  const Pixels grey{2, 1, 1, {0, 200}};
  auto image = decode_image(test::encode_png(grey));
  ASSERT_TRUE(image) << image.error();
  EXPECT_EQ(image->layout, PixelLayout::Gray8);
  EXPECT_EQ(describe(test::rgb_at(*image, 1, 0)), describe({200, 200, 200}));
}

// A transparent pixel shows the white beneath in proportion to 255 − alpha. Black at alpha 128
// gives 255 × (255 − 128) / 255 = 127; at alpha 0 the stored colour no longer counts and the
// result is white.
TEST(DecodeImage, TransparencyIsLaidOnWhite) {
  struct Case {
    const char* why;
    Bytes file;
    Rgb expected;
  };
  const Case cases[] = {
      {"fully transparent red becomes white", test::encode_png(Pixels{1, 1, 4, {255, 0, 0, 0}}), {255, 255, 255}},
      {"half-transparent black, integer division", test::encode_png(Pixels{1, 1, 4, {0, 0, 0, 128}}),
       {127, 127, 127}},
      {"opaque pixels keep their colour", test::encode_png(Pixels{1, 1, 4, {10, 20, 30, 255}}), {10, 20, 30}},
      {"grey with alpha", test::encode_png(Pixels{1, 1, 2, {0, 0}}), {255, 255, 255}},
      {"16-bit RGBA is brought to 8 bits first", test::encode_png(Pixels{1, 1, 4, {0, 0, 0, 128}}, true),
       {127, 127, 127}},
      {"TIFF with alpha", test::encode_tiff(Pixels{1, 1, 4, {0, 0, 0, 0}}), {255, 255, 255}},
  };
  for (const Case& c : cases) {
    auto image = decode_image(c.file);
    ASSERT_TRUE(image) << c.why << ": " << image.error();
    // Once laid on white the image has no alpha left to carry, so the four-byte layout must not
    // come back.
    EXPECT_NE(image->layout, PixelLayout::Bgra8) << c.why;
    EXPECT_EQ(describe(test::rgb_at(*image, 0, 0)), describe(c.expected)) << c.why;
  }
}

// Quadrants of a 64 × 32 image (JPEG blocks never straddle two of them).
constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kYellow{255, 255, 0};
Rgb quadrants(std::uint32_t x, std::uint32_t y) {
  if (y < 16) return x < 32 ? kRed : kGreen;
  return x < 32 ? kBlue : kYellow;
}

// Compares channel by channel, for JPEG's loss. The four quadrant colours differ from one another
// by 255 in at least one channel, so a margin of 40 cannot mistake one for another. The samples
// are widened to int so that the difference can be negative.
bool near(const Rgb& a, const Rgb& b) {
  for (int i = 0; i < 3; ++i) {
    if (std::abs(int{a[static_cast<std::size_t>(i)]} - int{b[static_cast<std::size_t>(i)]}) > 40) return false;
  }
  return true;
}

// The expected corners are those of the upright picture. Stored is red, green over blue, yellow; a
// quarter turn clockwise brings the bottom-left blue to the top left and red to the top right, and
// 64 × 32 becomes 32 × 64. A value outside the defined ones must leave the image as stored.
TEST(DecodeImage, OrientationIsApplied) {
  const Pixels stored = test::rgb_image(64, 32, quadrants);
  struct Case {
    const char* why;
    Bytes file;
    std::uint32_t width, height;
    Rgb top_left, top_right, bottom_left, bottom_right;
  };
  const Case cases[] = {
      {"JPEG without EXIF", test::encode_jpeg(stored), 64, 32, kRed, kGreen, kBlue, kYellow},
      {"JPEG orientation 1", test::encode_jpeg(stored, 1), 64, 32, kRed, kGreen, kBlue, kYellow},
      {"JPEG orientation 6, a quarter turn clockwise", test::encode_jpeg(stored, 6), 32, 64, kBlue, kRed, kYellow,
       kGreen},
      {"JPEG orientation 8, a quarter turn the other way", test::encode_jpeg(stored, 8), 32, 64, kGreen, kYellow,
       kRed, kBlue},
      {"JPEG orientation 3, half a turn", test::encode_jpeg(stored, 3), 64, 32, kYellow, kBlue, kGreen, kRed},
      {"JPEG orientation 2, mirrored", test::encode_jpeg(stored, 2), 64, 32, kGreen, kRed, kYellow, kBlue},
      {"JPEG orientation out of range is ignored", test::encode_jpeg(stored, 9), 64, 32, kRed, kGreen, kBlue,
       kYellow},
      {"TIFF orientation 6", test::encode_tiff(stored, 6), 32, 64, kBlue, kRed, kYellow, kGreen},
      {"TIFF orientation 4, upside down mirror", test::encode_tiff(stored, 4), 64, 32, kBlue, kYellow, kRed, kGreen},
  };
  for (const Case& c : cases) {
    auto image = decode_image(c.file);
    ASSERT_TRUE(image) << c.why << ": " << image.error();
    ASSERT_EQ(image->width, c.width) << c.why;
    ASSERT_EQ(image->height, c.height) << c.why;
    // Quarter points are the centres of the quadrants, far from the edges where JPEG blends
    // colours. For 64 × 32 they are x = 16 and 48, y = 8 and 24.
    const std::uint32_t left = c.width / 4, right = c.width * 3 / 4, top = c.height / 4, bottom = c.height * 3 / 4;
    EXPECT_TRUE(near(test::rgb_at(*image, left, top), c.top_left))
        << c.why << ", top left " << describe(test::rgb_at(*image, left, top));
    EXPECT_TRUE(near(test::rgb_at(*image, right, top), c.top_right))
        << c.why << ", top right " << describe(test::rgb_at(*image, right, top));
    EXPECT_TRUE(near(test::rgb_at(*image, left, bottom), c.bottom_left))
        << c.why << ", bottom left " << describe(test::rgb_at(*image, left, bottom));
    EXPECT_TRUE(near(test::rgb_at(*image, right, bottom), c.bottom_right))
        << c.why << ", bottom right " << describe(test::rgb_at(*image, right, bottom));
  }
}

// Overwrites four bytes in place, highest first, as PNG stores its integers. The file must already
// reach at + 4; 20000 becomes 00 00 4E 20.
void put_be32(Bytes& file, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) file[at + static_cast<std::size_t>(i)] = std::byte((value >> (24 - 8 * i)) & 0xFF);
}

// A PNG that declares the given size and whose pixel data stops after two
// bytes: the signature, a valid IHDR chunk and the start of an IDAT chunk.
Bytes png_with_cut_pixels(std::uint32_t width, std::uint32_t height) {
  // Four channels, so that the header kept from this file declares RGBA: 20000 × 20000 × 4 bytes
  // is the 1.6 GB of the test below.
  Bytes file = test::encode_png(Pixels{1, 1, 4, {0, 0, 0, 0}});
  // Keeps 33 bytes: the signature (8), the length and type of IHDR (8), its data (13) and its
  // checksum (4). Width is then at 16 and height at 20.
  file.resize(8 + 8 + 13 + 4);
  put_be32(file, 16, width);
  put_be32(file, 20, height);
  // The checksum covers the chunk's type and data, 4 + 13 = 17 bytes from offset 12, and is stored
  // right after them at 29. Without this update the changed size would make the header itself
  // invalid, and the test would fail at the wrong step.
  const auto crc = crc32(0, reinterpret_cast<const Bytef*>(file.data() + 12), 17);
  put_be32(file, 29, static_cast<std::uint32_t>(crc));
  // The length 10 is given because the text starts with null bytes. The chunk announces 0x40 = 64
  // bytes of data, but only two follow.
  const Bytes idat = test::bytes_of(std::string_view("\0\0\0\x40IDAT\x78\x9c", 10));
  file.insert(file.end(), idat.begin(), idat.end());
  return file;
}

// A JPEG whose frame header declares 60000 × 60000 pixels (10.8 GB).
Bytes jpeg_declaring_huge_frame() {
  Bytes file = test::encode_jpeg(test::rgb_image(8, 8, [](auto, auto) { return kRed; }));
  // The bound keeps i + 8, the last byte written below, inside the file.
  for (std::size_t i = 0; i + 8 < file.size(); ++i) {
    if (file[i] == std::byte{0xFF} && file[i + 1] == std::byte{0xC0}) {
      // After the two marker bytes come the segment length (2) and the precision (1), so height is
      // at 5 and width at 7. Both are two bytes, highest first: 0xEA60 is 60000.
      for (std::size_t k : {std::size_t{5}, std::size_t{7}}) {
        file[i + k] = std::byte{0xEA};
        file[i + k + 1] = std::byte{0x60};
      }
      break;
    }
  }
  return file;
}

// A BMP header for 30000 × 30000 pixels of 24 bits, without pixels.
Bytes bmp_header_only() {
  Bytes file = test::encode_bmp(test::rgb_image(1, 1, [](auto, auto) { return kRed; }));
  // 54 bytes are the file header (14) and the information header (40); the pixels are cut off.
  file.resize(54);
  // Width is at 18 and height at 22, lowest byte first, unlike PNG and JPEG.
  for (std::size_t at : {std::size_t{18}, std::size_t{22}}) {
    const std::uint32_t size = 30000;
    for (std::size_t i = 0; i < 4; ++i) file[at + i] = std::byte((size >> (8 * i)) & 0xFF);
  }
  return file;
}

TEST(DecodeImage, RefusesOversizedImagesBeforeDecoding) {
  // Were the pixels decoded, the missing data would give "Image illisible : "
  // instead; the refusal comes from the declared size alone.
  struct Case {
    const char* why;
    Bytes file;
  };
  const Case cases[] = {
      {"PNG of 20000 × 20000 RGBA (1.6 GB)", png_with_cut_pixels(20000, 20000)},
      {"JPEG of 60000 × 60000", jpeg_declaring_huge_frame()},
      {"BMP of 30000 × 30000", bmp_header_only()},
  };
  for (const Case& c : cases) {
    auto image = decode_image(c.file);
    // ASSERT, since error() may only be read when there is no image.
    ASSERT_FALSE(image) << c.why;
    EXPECT_TRUE(image.error().starts_with("Image illisible ou format non pris en charge : image trop grande"))
        << c.why << ": " << image.error();
  }
}

// The prefix tells how far decoding got. The longer one stands for a file refused before its
// pixels; the 40 × 40 PNG has a valid header and an acceptable size, so it fails later, in the
// pixel data, with the short prefix.
TEST(DecodeImage, ErrorsNameTheStepThatFailed) {
  struct Case {
    const char* why;
    Bytes file;
    const char* prefix;
  };
  Bytes signature_only = test::encode_png(Pixels{1, 1, 3, {0, 0, 0}});
  // Eight bytes are just the PNG signature: enough to recognise the format, with no header to
  // read.
  signature_only.resize(8);
  const Case cases[] = {
      {"text is no image", test::bytes_of("Bonjour, ceci est un texte."),
       "Image illisible ou format non pris en charge : "},
      {"empty file", Bytes{}, "Image illisible ou format non pris en charge : "},
      {"PNG signature and nothing else", signature_only, "Image illisible ou format non pris en charge : "},
      {"PNG cut inside its pixels", png_with_cut_pixels(40, 40), "Image illisible : "},
  };
  for (const Case& c : cases) {
    auto image = decode_image(c.file);
    ASSERT_FALSE(image) << c.why;
    EXPECT_TRUE(image.error().starts_with(c.prefix)) << c.why << ": " << image.error();
    // The prefix alone would pass the check above, so this one requires some detail after it.
    EXPECT_GT(image.error().size(), std::string_view(c.prefix).size()) << c.why << ": the detail is missing";
  }
}

}  // namespace
}  // namespace vq::image
