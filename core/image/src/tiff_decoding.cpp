#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "image_decoders.h"

namespace vq::image {
namespace {

// The file in memory, as libtiff's client I/O sees it.
struct MemoryFile {
  const std::byte* data = nullptr;
  std::size_t size = 0;
  std::size_t position = 0;
  char message[256] = {};
};

tmsize_t read_bytes(thandle_t handle, void* out, tmsize_t wanted) {
  auto* file = static_cast<MemoryFile*>(handle);
  if (wanted <= 0 || file->position >= file->size) return 0;
  const std::size_t count = std::min(static_cast<std::size_t>(wanted), file->size - file->position);
  std::memcpy(out, file->data + file->position, count);
  file->position += count;
  return static_cast<tmsize_t>(count);
}

tmsize_t write_bytes(thandle_t, void*, tmsize_t) { return 0; }

toff_t seek(thandle_t handle, toff_t offset, int whence) {
  auto* file = static_cast<MemoryFile*>(handle);
  std::uint64_t base = 0;
  if (whence == SEEK_CUR) base = file->position;
  if (whence == SEEK_END) base = file->size;
  const std::uint64_t target = base + offset;
  if (target > file->size) return static_cast<toff_t>(-1);
  file->position = static_cast<std::size_t>(target);
  return target;
}

int close_file(thandle_t) { return 0; }
toff_t file_size(thandle_t handle) { return static_cast<MemoryFile*>(handle)->size; }
int no_map(thandle_t, void**, toff_t*) { return 0; }
void no_unmap(thandle_t, void*, toff_t) {}

int on_error(TIFF*, void* user_data, const char* module, const char* format, va_list arguments) {
  auto* file = static_cast<MemoryFile*>(user_data);
  // The first error is the cause; later ones follow from it.
  if (file->message[0] != '\0') return 1;
  char detail[200];
  std::vsnprintf(detail, sizeof detail, format, arguments);
  std::snprintf(file->message, sizeof file->message, "%s%s%s", module ? module : "", module ? ": " : "", detail);
  return 1;
}

int on_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

}  // namespace

std::expected<RawImage, DecodeError> decode_tiff(std::span<const std::byte> file) {
  MemoryFile memory{file.data(), file.size(), 0, {}};
  std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(), TIFFOpenOptionsFree);
  if (!options) return std::unexpected(DecodeError{false, "mémoire insuffisante"});
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(kDecodeAllocationLimit));
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), on_error, &memory);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), on_warning, &memory);
  std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(
      TIFFClientOpenExt("image", "rm", &memory, read_bytes, write_bytes, seek, close_file, file_size, no_map,
                        no_unmap, options.get()),
      TIFFClose);
  if (!tiff) return std::unexpected(DecodeError{false, memory.message[0] ? memory.message : "fichier TIFF invalide"});

  char refusal[1024] = {};
  if (TIFFRGBAImageOK(tiff.get(), refusal) == 0) return std::unexpected(DecodeError{false, refusal});
  TIFFRGBAImage reader{};
  if (TIFFRGBAImageBegin(&reader, tiff.get(), 0, refusal) == 0) return std::unexpected(DecodeError{false, refusal});
  struct End {
    TIFFRGBAImage& reader;
    ~End() { TIFFRGBAImageEnd(&reader); }
  } end{reader};

  // The rows are wanted as stored, top row first; the file's orientation is
  // applied afterwards with the other formats' (libtiff's own handling
  // leaves out the four orientations that swap width and height).
  int orientation = reader.orientation;
  if (orientation < 1 || orientation > 8) orientation = 1;
  reader.orientation = ORIENTATION_TOPLEFT;
  reader.req_orientation = ORIENTATION_TOPLEFT;

  const PixelLayout layout = reader.alpha != 0 ? PixelLayout::Bgra8 : PixelLayout::Bgrx8;
  auto image = allocate_image(reader.width, reader.height, layout);
  if (!image) return std::unexpected(image.error());
  if (TIFFRGBAImageGet(&reader, reinterpret_cast<std::uint32_t*>(image->pixels.data()), reader.width,
                       reader.height) == 0) {
    return std::unexpected(DecodeError{true, memory.message[0] ? memory.message : "pixels illisibles"});
  }
  // libtiff packs R in the low byte of each 32-bit word, so the bytes read
  // R, G, B, A on this little-endian machine; swap to B, G, R, A in place.
  const std::size_t count = static_cast<std::size_t>(image->width) * image->height;
  std::uint8_t* pixel = image->pixels.data();
  for (std::size_t i = 0; i < count; ++i, pixel += 4) std::swap(pixel[0], pixel[2]);
  return RawImage{std::move(*image), orientation};
}

}  // namespace vq::image
