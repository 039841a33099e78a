/*
 * Encodes RGB or RGBA samples in memory as PNG or JPEG bytes, or returns the library's own error
 * text. Both PNG entry points describe their samples in a png_image and leave the work to
 * write_png. The JPEG path shares one JpegWriting between encode_jpeg, compress_rows and the
 * libjpeg callbacks: on an error, on_error stores the text there and jumps back into
 * compress_rows, which returns false so that encode_jpeg can clean up.
 */
#include "vq/image/encoding.h"

#include <cstdio>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

namespace vq::image {
namespace {

// libjpeg reports errors by longjmp: only this plain struct and libjpeg's own
// objects live in the function that calls setjmp.
struct JpegWriting {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  // Valid only while compress_rows is running, since that function sets it.
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX] = {};
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
};

// Must not return: libjpeg expects error_exit to leave the call that failed. client_data leads
// back to the JpegWriting that holds the jump target.
void on_error(j_common_ptr info) {
  auto* writing = static_cast<JpegWriting*>(info->client_data);
  (*info->err->format_message)(info, writing->message);
  std::longjmp(writing->jump, 1);
}

// Replaces libjpeg's default handler, which prints warnings to stderr.
void on_message(j_common_ptr, int) {}

bool compress_rows(JpegWriting& writing, const RgbPixels& image, int quality) {
  // Returns 0 when first called and 1 when on_error jumps here. The state needed afterwards is in
  // writing, which belongs to the caller and so outlives the jump.
  if (setjmp(writing.jump)) return false;
  jpeg_create_compress(&writing.info);
  jpeg_mem_dest(&writing.info, &writing.buffer, &writing.size);
  writing.info.image_width = image.width;
  writing.info.image_height = image.height;
  writing.info.input_components = 3;
  writing.info.in_color_space = JCS_RGB;
  // Needs in_color_space to be set already. It also resets the quantisation tables, so the quality
  // has to come after it.
  jpeg_set_defaults(&writing.info);
  jpeg_set_quality(&writing.info, quality, TRUE);
  jpeg_start_compress(&writing.info, TRUE);
  const std::size_t row_bytes = static_cast<std::size_t>(image.width) * 3;
  // jpeg_write_scanlines advances next_scanline, which is what ends the loop. Rows are taken as
  // packed, with no padding: at width 100, row 2 starts at byte 600.
  while (writing.info.next_scanline < writing.info.image_height) {
    // libjpeg only reads the rows it is given.
    JSAMPROW row = const_cast<JSAMPROW>(image.samples.data() + writing.info.next_scanline * row_bytes);
    jpeg_write_scanlines(&writing.info, &row, 1);
  }
  jpeg_finish_compress(&writing.info);
  return true;
}

std::vector<std::byte> copy_bytes(const unsigned char* data, std::size_t size) {
  const auto* first = reinterpret_cast<const std::byte*>(data);
  return {first, first + size};
}

}  // namespace

namespace {

// libpng's simplified writer: the first call measures, the second writes.
std::expected<std::vector<std::byte>, std::string> write_png(png_image& png, const void* samples,
                                                             png_int_32 row_stride) {
  png_alloc_size_t size = 0;
  auto failure = [&png] {
    std::string detail = png.message;
    png_image_free(&png);
    return std::unexpected(std::move(detail));
  };
  // With no memory given, libpng only reports the number of bytes needed in size.
  if (!png_image_write_to_memory(&png, nullptr, &size, 0, samples, row_stride, nullptr)) return failure();
  std::vector<std::byte> out(size);
  if (!png_image_write_to_memory(&png, out.data(), &size, 0, samples, row_stride, nullptr)) return failure();
  // The second call sets size to the bytes it wrote, so the vector ends where the PNG does.
  out.resize(size);
  return out;
}

}  // namespace

std::expected<std::vector<std::byte>, std::string> encode_png(const RgbPixels& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = image.width;
  png.height = image.height;
  png.format = PNG_FORMAT_RGB;
  return write_png(png, image.samples.data(), static_cast<png_int_32>(image.width * 3));
}

std::expected<std::vector<std::byte>, std::string> encode_png_rgba(const RgbaPixels& image) {
  // The stride is passed on as a signed 32-bit number, so a larger one is refused before the cast.
  if (image.stride > static_cast<std::size_t>(INT32_MAX)) return std::unexpected(std::string("ligne d’image trop longue"));
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = image.width;
  png.height = image.height;
  png.format = PNG_FORMAT_RGBA;
  // Asks libpng to favour speed over a small file.
  png.flags = PNG_IMAGE_FLAG_FAST;
  return write_png(png, image.samples.data(), static_cast<png_int_32>(image.stride));
}

std::expected<std::vector<std::byte>, std::string> encode_jpeg(const RgbPixels& image, int quality) {
  JpegWriting writing;
  // The handlers and client_data are set before compress_rows because jpeg_create_compress can
  // already fail; it keeps both when it clears the rest of the structure.
  writing.info.err = jpeg_std_error(&writing.errors);
  writing.errors.error_exit = on_error;
  writing.errors.emit_message = on_message;
  writing.info.client_data = &writing;
  const bool written = compress_rows(writing, image, quality);
  // Safe on a structure that was never created: it checks for its memory.
  jpeg_destroy_compress(&writing.info);
  std::vector<std::byte> out;
  if (written) out = copy_bytes(writing.buffer, writing.size);
  std::free(writing.buffer);
  if (!written) return std::unexpected(std::string(writing.message));
  return out;
}

}  // namespace vq::image
