/*
 * Builds image files in memory from raw samples for the tests, and reads pixels back from a
 * decoded image. PNG, JPEG, TIFF and WebP go through their usual libraries, while BMP is written
 * byte by byte; each encoder returns the whole file as Bytes. Samples are expected row by row
 * without padding, with channels in red, green, blue order. rgb_at undoes the decoder's layout so
 * that both sides compare in that same order.
 */
#include "image_fixtures.h"

#include <png.h>
#include <tiffio.h>
#include <webp/encode.h>

#include <cstdio>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "vq/test/files.h"
#include "vq/test/temporary_folder.h"

namespace vq::image::test {
namespace {

void append(Bytes& out, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const std::byte*>(data);
  out.insert(out.end(), bytes, bytes + size);
}

// Writes the lowest `size` bytes, lowest first: 54 on four bytes gives 36 00 00 00. The size must
// not exceed 4, as a shift of 32 or more is undefined for this type.
void append_le(Bytes& out, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) out.push_back(static_cast<std::byte>((value >> (8 * i)) & 0xFFu));
}

// libpng hands over the compressed data piece by piece; the pointer given to png_set_write_fn is
// the output vector, so each piece is added at its end.
void png_write(png_structp png, png_bytep data, png_size_t size) {
  append(*static_cast<Bytes*>(png_get_io_ptr(png)), data, size);
}

// The bytes go straight to memory, so there is nothing to flush.
void png_flush(png_structp) {}

}  // namespace

Bytes encode_png(const Pixels& pixels, bool sixteen_bits) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here, so this point must be set before the calls that
  // write.
  if (setjmp(png_jmpbuf(png))) throw std::runtime_error("PNG encoding failed");
  png_set_write_fn(png, &out, png_write, png_flush);
  // Indexed by the number of channels, 1 to 4; the entry at 0 only fills the place.
  static constexpr int kColourTypes[] = {0, PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                                         PNG_COLOR_TYPE_RGB_ALPHA};
  png_set_IHDR(png, info, pixels.width, pixels.height, sixteen_bits ? 16 : 8, kColourTypes[pixels.channels],
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const std::size_t row_samples = static_cast<std::size_t>(pixels.width) * static_cast<std::size_t>(pixels.channels);
  std::vector<std::uint8_t> row(row_samples * (sixteen_bits ? 2 : 1));
  for (std::uint32_t y = 0; y < pixels.height; ++y) {
    const std::uint8_t* source = pixels.samples.data() + y * row_samples;
    for (std::size_t i = 0; i < row_samples; ++i) {
      if (sixteen_bits) {
        // Writing the sample twice multiplies it by 257, which maps 0–255 exactly onto 0–65535:
        // 128 becomes 0x8080. With both bytes equal, their order does not matter.
        row[2 * i] = source[i];
        row[2 * i + 1] = source[i];
      } else {
        row[i] = source[i];
      }
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Takes three-channel samples only. An orientation adds an EXIF segment and is written as given,
// so a test can store a value outside the defined range; without one there is no segment at all.
Bytes encode_jpeg(const Pixels& rgb, std::optional<int> orientation) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // With a null buffer the library allocates the output itself, and it is up to this function to
  // release it.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = rgb.width;
  info.image_height = rgb.height;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  // The marker has to come after the start of compression and before the first row of pixels.
  if (orientation) {
    // "Exif\0\0", a little-endian TIFF header and one IFD with one SHORT entry.
    Bytes exif = bytes_of(std::string_view("Exif\0\0II*\0", 10));
    // Counted from the "II" of the TIFF header, not from "Exif": that header takes 8 bytes, so the
    // directory follows at once.
    append_le(exif, 8, 4);       // offset of the IFD
    append_le(exif, 1, 2);       // one entry
    append_le(exif, 0x0112, 2);  // Orientation
    append_le(exif, 3, 2);       // SHORT
    append_le(exif, 1, 4);       // one value
    // A SHORT fills only the first two bytes of the four-byte value field. Written lowest byte
    // first, 6 gives 06 00 00 00 and lands in the right half.
    append_le(exif, static_cast<std::uint32_t>(*orientation), 4);
    append_le(exif, 0, 4);  // no next IFD
    jpeg_write_marker(&info, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(exif.data()),
                      static_cast<unsigned int>(exif.size()));
  }
  // The library advances next_scanline with each row written, which is what ends the loop.
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(rgb.samples.data() + info.next_scanline * rgb.width * 3);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  Bytes out;
  // Buffer and size are final only once compression is finished, hence the copy here and the
  // release after it.
  append(out, buffer, size);
  std::free(buffer);
  return out;
}

// Goes through a real file, since TIFFOpen works on a path. The folder object must live until the
// bytes are read back. Samples are tagged as RGB, so this suits three channels, or four with
// alpha.
Bytes encode_tiff(const Pixels& pixels, std::optional<int> orientation) {
  const vq::test::TemporaryFolder folder;
  const auto name = folder / "image.tif";
  TIFF* tiff = TIFFOpen(name.c_str(), "w");
  if (tiff == nullptr) throw std::runtime_error("TIFFOpen failed");
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, pixels.width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, pixels.height);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, pixels.channels);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, pixels.height);
  if (pixels.channels == 4) {
    // Declares the fourth channel as alpha that has not been multiplied into the colours, which is
    // how the samples are given.
    const std::uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
  }
  if (orientation) TIFFSetField(tiff, TIFFTAG_ORIENTATION, *orientation);
  const std::size_t row = static_cast<std::size_t>(pixels.width) * static_cast<std::size_t>(pixels.channels);
  for (std::uint32_t y = 0; y < pixels.height; ++y) {
    TIFFWriteScanline(tiff, const_cast<std::uint8_t*>(pixels.samples.data() + y * row), y, 0);
  }
  // Closing writes what is still pending, so the file must be read after it.
  TIFFClose(tiff);
  return vq::test::read_file_bytes(name);
}

Bytes encode_webp(const Pixels& rgb) {
  std::uint8_t* buffer = nullptr;
  const std::size_t size = WebPEncodeLosslessRGB(rgb.samples.data(), static_cast<int>(rgb.width),
                                                 static_cast<int>(rgb.height), static_cast<int>(rgb.width * 3),
                                                 &buffer);
  // The encoder returns a size of zero on failure.
  if (size == 0) throw std::runtime_error("WebP encoding failed");
  Bytes out;
  append(out, buffer, size);
  WebPFree(buffer);
  return out;
}

Bytes encode_bmp(const Pixels& rgb, bool top_down) {
  // BMP rows are padded to a multiple of four bytes: 3 pixels take 9 bytes, so 12; 1 pixel takes
  // 3, so 4.
  const std::uint32_t row = (rgb.width * 3 + 3) / 4 * 4;
  const std::uint32_t image_size = row * rgb.height;
  Bytes out = bytes_of("BM");
  append_le(out, 54 + image_size, 4);
  append_le(out, 0, 4);
  append_le(out, 54, 4);
  append_le(out, 40, 4);
  append_le(out, rgb.width, 4);
  // A negative height marks rows stored from the top. The unsigned subtraction wraps to the same
  // bits: for a height of 2, 0xFFFFFFFE, which reads as −2.
  append_le(out, top_down ? 0 - rgb.height : rgb.height, 4);
  append_le(out, 1, 2);
  append_le(out, 24, 2);
  append_le(out, 0, 4);
  append_le(out, image_size, 4);
  append_le(out, 2835, 4);
  append_le(out, 2835, 4);
  append_le(out, 0, 4);
  append_le(out, 0, 4);
  for (std::uint32_t i = 0; i < rgb.height; ++i) {
    // BMP normally starts with the bottom row: with a height of 2, source row 1 is written first,
    // then row 0.
    const std::uint32_t y = top_down ? i : rgb.height - 1 - i;
    for (std::uint32_t x = 0; x < rgb.width; ++x) {
      const std::uint8_t* p = rgb.samples.data() + (static_cast<std::size_t>(y) * rgb.width + x) * 3;
      // The format stores blue first, so the channels are written in reverse.
      out.push_back(std::byte{p[2]});
      out.push_back(std::byte{p[1]});
      out.push_back(std::byte{p[0]});
    }
    for (std::uint32_t pad = rgb.width * 3; pad < row; ++pad) out.push_back(std::byte{0});
  }
  return out;
}

// Rows are found by the stride, which may exceed the width in bytes. Coordinates are not checked,
// so callers must stay within the image.
Rgb rgb_at(const DecodedImage& image, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = image.pixels.data() + y * image.stride + x * bytes_per_pixel(image.layout);
  if (image.layout == PixelLayout::Gray8) return {p[0], p[0], p[0]};
  // Colour layouts hold blue first; a fourth byte, if there is one, is ignored.
  return {p[2], p[1], p[0]};
}

}  // namespace vq::image::test
