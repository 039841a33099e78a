/*
 * Decodes a JPEG in two guarded stages, read_header and read_pixels, with the buffer allocated
 * between them once the size is known. Both stages and the libjpeg callbacks share one
 * JpegReading; an error stores its text there and jumps to the stage that is running, which
 * returns false. decode_jpeg turns that into a DecodeError whose in_pixels tells which stage
 * failed. CMYK files need one more pass, cmyk_to_bgrx, over the finished buffer.
 */
#include <cstdio>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>

#include "image_decoders.h"

namespace vq::image {
namespace {

// libjpeg reports errors by longjmp; see png_decoding.cpp for the same rule:
// no C++ object with a destructor lives inside the functions that setjmp.
struct JpegReading {
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX] = {};
};

// Must not return, as libjpeg cannot go on after error_exit. The jump target is that of the stage
// now running, so libjpeg calls that can fail belong inside read_header or read_pixels.
void on_error(j_common_ptr info) {
  auto* reading = reinterpret_cast<JpegReading*>(info->client_data);
  (*info->err->format_message)(info, reading->message);
  std::longjmp(reading->jump, 1);
}

// Drops warnings and traces. Damage that libjpeg can work around is reported as a warning and so
// does not fail the decoding.
void on_message(j_common_ptr, int) {}

struct JpegHeader {
  JDIMENSION width = 0;
  JDIMENSION height = 0;
  PixelLayout layout = PixelLayout::Bgr8;
  bool cmyk = false;
};

bool read_header(JpegReading& reading, std::span<const std::byte> file, JpegHeader& header) {
  if (setjmp(reading.jump)) return false;
  jpeg_create_decompress(&reading.info);
  // The memory manager exists only once jpeg_create_decompress has run.
  reading.info.mem->max_memory_to_use = static_cast<long>(kDecodeAllocationLimit);
  jpeg_mem_src(&reading.info, reinterpret_cast<const unsigned char*>(file.data()),
               static_cast<unsigned long>(file.size()));
  // EXIF data travels in APP1 markers. They are kept only if asked for before the header is read;
  // 0xFFFF is enough for a whole marker.
  jpeg_save_markers(&reading.info, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(&reading.info, TRUE);
  switch (reading.info.jpeg_color_space) {
    case JCS_GRAYSCALE:
      reading.info.out_color_space = JCS_GRAYSCALE;
      header.layout = PixelLayout::Gray8;
      break;
    case JCS_CMYK:
    case JCS_YCCK:
      // libjpeg turns these into CMYK only; they become BGRX in place below.
      reading.info.out_color_space = JCS_CMYK;
      header.layout = PixelLayout::Bgrx8;
      header.cmyk = true;
      break;
    default:
      reading.info.out_color_space = JCS_EXT_BGR;
      header.layout = PixelLayout::Bgr8;
      break;
  }
  // Fills output_width and output_height without starting the decompression, so the caller can
  // check the size and allocate first.
  jpeg_calc_output_dimensions(&reading.info);
  header.width = reading.info.output_width;
  header.height = reading.info.output_height;
  return true;
}

bool read_pixels(JpegReading& reading, DecodedImage& image) {
  if (setjmp(reading.jump)) return false;
  jpeg_start_decompress(&reading.info);
  // jpeg_read_scanlines advances output_scanline, and each row goes straight to its place in the
  // image.
  while (reading.info.output_scanline < reading.info.output_height) {
    JSAMPROW row = image.pixels.data() + reading.info.output_scanline * image.stride;
    jpeg_read_scanlines(&reading.info, &row, 1);
  }
  jpeg_finish_decompress(&reading.info);
  return true;
}

int orientation_of(const jpeg_decompress_struct& info) {
  for (jpeg_saved_marker_ptr marker = info.marker_list; marker != nullptr; marker = marker->next) {
    // Other metadata, such as XMP, also uses APP1, so the header is compared; the length test
    // keeps memcmp inside the marker.
    if (marker->marker == JPEG_APP0 + 1 && marker->data_length > 6 && std::memcmp(marker->data, "Exif\0\0", 6) == 0) {
      return exif_orientation({marker->data, marker->data_length});
    }
  }
  return 1;
}

// Adobe writes CMYK inverted (0 is full ink); others write it plainly.
void cmyk_to_bgrx(DecodedImage& image, bool inverted) {
  for (std::uint32_t y = 0; y < image.height; ++y) {
    std::uint8_t* pixel = image.pixels.data() + y * image.stride;
    for (std::uint32_t x = 0; x < image.width; ++x, pixel += 4) {
      // All four samples are read before any is written, since the result replaces them in place.
      unsigned c = pixel[0], m = pixel[1], k = pixel[3], yellow = pixel[2];
      if (!inverted) {
        c = 255 - c;
        m = 255 - m;
        yellow = 255 - yellow;
        k = 255 - k;
      }
      // Here 255 means no ink, so each colour is dimmed by black: c = 200 with k = 128 gives red
      // 200 × 128 / 255 = 100.
      pixel[0] = static_cast<std::uint8_t>(yellow * k / 255);
      pixel[1] = static_cast<std::uint8_t>(m * k / 255);
      pixel[2] = static_cast<std::uint8_t>(c * k / 255);
      pixel[3] = 255;
    }
  }
}

}  // namespace

std::expected<RawImage, DecodeError> decode_jpeg(std::span<const std::byte> file) {
  JpegReading reading;
  reading.info.err = jpeg_std_error(&reading.errors);
  reading.errors.error_exit = on_error;
  reading.errors.emit_message = on_message;
  reading.info.client_data = &reading;
  // Frees libjpeg's memory on every return below. info starts zeroed, so this also holds if
  // creating it failed.
  struct Release {
    JpegReading& reading;
    ~Release() { jpeg_destroy_decompress(&reading.info); }
  } release{reading};

  JpegHeader header;
  if (!read_header(reading, file, header)) return std::unexpected(DecodeError{false, reading.message});
  // The saved markers live in libjpeg's image pool, which finishing the
  // decompression frees: the orientation is read before the pixels.
  const int orientation = orientation_of(reading.info);
  auto image = allocate_image(header.width, header.height, header.layout);
  if (!image) return std::unexpected(image.error());
  if (!read_pixels(reading, *image)) return std::unexpected(DecodeError{true, reading.message});
  if (header.cmyk) cmyk_to_bgrx(*image, reading.info.saw_Adobe_marker != 0);
  return RawImage{std::move(*image), orientation};
}

}  // namespace vq::image
