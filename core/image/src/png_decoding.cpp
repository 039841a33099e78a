/*
 * Decodes a PNG held in memory to 8-bit grey, BGR or BGRA. read_header parses up to the pixels and
 * sets the conversions, decode_png allocates a buffer of the resulting layout, and read_pixels
 * fills it through a table of row pointers. The callbacks and both stages share one PngReading,
 * which holds the read position, the jump target and the error text. The jump target is set anew
 * by each stage.
 */
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include "image_decoders.h"

namespace vq::image {
namespace {

// libpng reports errors by longjmp. Only this plain struct and libpng's own
// state live across the jumps; every C++ object is made outside the
// functions that call setjmp.
struct PngReading {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::jmp_buf jump;
  char message[256] = {};
  const png_byte* input = nullptr;
  std::size_t input_size = 0;
  std::size_t position = 0;
};

// Must not return to libpng. The text is copied, cut to 255 characters if longer, because it has
// to outlast the jump.
void on_error(png_structp png, png_const_charp message) {
  auto* reading = static_cast<PngReading*>(png_get_error_ptr(png));
  std::snprintf(reading->message, sizeof reading->message, "%s", message);
  std::longjmp(reading->jump, 1);
}

void on_warning(png_structp, png_const_charp) {}

void read_input(png_structp png, png_bytep out, png_size_t length) {
  auto* reading = static_cast<PngReading*>(png_get_io_ptr(png));
  // position never exceeds input_size, so the subtraction cannot wrap. png_error leaves through
  // on_error, so nothing is copied from a file that is too short.
  if (length > reading->input_size - reading->position) png_error(png, "fichier tronqué");
  std::memcpy(out, reading->input + reading->position, length);
  reading->position += length;
}

struct PngHeader {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  PixelLayout layout = PixelLayout::Bgr8;
  int orientation = 1;
  // Points into memory owned by the info structure, so it may be used only until that is
  // destroyed.
  png_bytep exif = nullptr;
  png_uint_32 exif_size = 0;
};

// Reads the header and sets the transforms: 8 bits per channel, palettes and
// low bit depths expanded, grey with alpha as BGRA, colour as BGR or BGRA.
bool read_header(PngReading& reading, PngHeader& header) {
  if (setjmp(reading.jump)) return false;
  png_set_read_fn(reading.png, &reading, read_input);
  // Set before png_read_info so that it already bounds the chunks read there.
  png_set_chunk_malloc_max(reading.png, kDecodeAllocationLimit);
  png_read_info(reading.png, reading.info);
  header.width = png_get_image_width(reading.png, reading.info);
  header.height = png_get_image_height(reading.png, reading.info);
  const int colour = png_get_color_type(reading.png, reading.info);
  // A tRNS chunk gives transparency to images whose colour type has no alpha channel; both cases
  // end up as BGRA.
  const bool transparency = png_get_valid(reading.png, reading.info, PNG_INFO_tRNS) != 0;
  const bool alpha = (colour & PNG_COLOR_MASK_ALPHA) != 0 || transparency;
  png_set_strip_16(reading.png);
  png_set_packing(reading.png);
  if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(reading.png);
  if (colour == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(reading.png, reading.info) < 8) {
    png_set_expand_gray_1_2_4_to_8(reading.png);
  }
  if (transparency) png_set_tRNS_to_alpha(reading.png);
  // No layout used here holds grey with alpha, so grey is widened to three channels first.
  if (alpha && (colour & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(reading.png);
  if ((colour & PNG_COLOR_MASK_COLOR) != 0 || alpha) png_set_bgr(reading.png);
  // A palette counts as colour: without tRNS it becomes Bgr8, with it Bgra8. Grey of 16 bits
  // without tRNS becomes Gray8.
  header.layout = alpha ? PixelLayout::Bgra8 : (colour & PNG_COLOR_MASK_COLOR) != 0 ? PixelLayout::Bgr8 : PixelLayout::Gray8;
  png_set_interlace_handling(reading.png);
  // Comes after all the transforms: from here on png_get_rowbytes gives the size of a converted
  // row.
  png_read_update_info(reading.png, reading.info);
  // Leaves exif null when there is no such chunk. png_read_info stops at the pixel data, so only a
  // chunk placed before it is seen.
  png_get_eXIf_1(reading.png, reading.info, &header.exif_size, &header.exif);
  return true;
}

// The row table comes from the caller, because a vector made here would not be destroyed by the
// jump.
bool read_pixels(PngReading& reading, png_bytepp rows) {
  if (setjmp(reading.jump)) return false;
  png_read_image(reading.png, rows);
  return true;
}

}  // namespace

std::expected<RawImage, DecodeError> decode_png(std::span<const std::byte> file) {
  PngReading reading;
  reading.input = reinterpret_cast<const png_byte*>(file.data());
  reading.input_size = file.size();
  reading.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reading, on_error, on_warning);
  if (reading.png == nullptr) return std::unexpected(DecodeError{false, "mémoire insuffisante"});
  reading.info = png_create_info_struct(reading.png);
  // Declared before info is tested, so that png is also freed when creating info failed.
  struct Release {
    PngReading& reading;
    ~Release() { png_destroy_read_struct(&reading.png, reading.info ? &reading.info : nullptr, nullptr); }
  } release{reading};
  if (reading.info == nullptr) return std::unexpected(DecodeError{false, "mémoire insuffisante"});

  PngHeader header;
  if (!read_header(reading, header)) return std::unexpected(DecodeError{false, reading.message});
  auto image = allocate_image(header.width, header.height, header.layout);
  if (!image) return std::unexpected(image.error());
  // libpng writes whole rows through bare pointers, so a row that differs from the stride would
  // miss its place or overrun the buffer. At width 100 in Bgr8 both must be 300.
  if (png_get_rowbytes(reading.png, reading.info) != image->stride) {
    return std::unexpected(DecodeError{false, "disposition des pixels inattendue"});
  }
  std::vector<png_bytep> rows(image->height);
  for (std::uint32_t y = 0; y < image->height; ++y) rows[y] = image->pixels.data() + y * image->stride;
  if (!read_pixels(reading, rows.data())) return std::unexpected(DecodeError{true, reading.message});

  RawImage raw{std::move(*image), 1};
  // The block is still alive here: release runs only when the function returns.
  if (header.exif != nullptr && header.exif_size > 0) {
    raw.orientation = exif_orientation({header.exif, header.exif_size});
  }
  return raw;
}

}  // namespace vq::image
