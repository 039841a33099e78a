/*
 * Decodes a still WebP image straight into a buffer of its own size, as BGRA when it has alpha and
 * BGR otherwise. decode_webp reads the features, allocates, decodes, and then goes through the
 * same bytes again with the demuxer to find the orientation. Only the first steps can refuse the
 * file; missing metadata just means orientation 1.
 */
#include <webp/decode.h>
#include <webp/demux.h>

#include <memory>

#include "image_decoders.h"

namespace vq::image {
namespace {

const char* status_text(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY: return "mémoire insuffisante";
    case VP8_STATUS_INVALID_PARAM: return "paramètre invalide";
    case VP8_STATUS_BITSTREAM_ERROR: return "données WebP invalides";
    case VP8_STATUS_UNSUPPORTED_FEATURE: return "fonction WebP non prise en charge";
    case VP8_STATUS_SUSPENDED: return "décodage suspendu";
    case VP8_STATUS_USER_ABORT: return "décodage interrompu";
    case VP8_STATUS_NOT_ENOUGH_DATA: return "fichier WebP tronqué";
    default: return "erreur WebP";
  }
}

int orientation_of(const WebPData& data) {
  std::unique_ptr<WebPDemuxer, void (*)(WebPDemuxer*)> demuxer(WebPDemux(&data), WebPDemuxDelete);
  // The flags are asked first, so a file that announces no EXIF skips the chunk search.
  if (!demuxer || (WebPDemuxGetI(demuxer.get(), WEBP_FF_FORMAT_FLAGS) & EXIF_FLAG) == 0) return 1;
  WebPChunkIterator chunk;
  if (!WebPDemuxGetChunk(demuxer.get(), "EXIF", 1, &chunk)) return 1;
  // Read before the iterator and the demuxer are released, while the chunk is still valid.
  const int orientation = exif_orientation({chunk.chunk.bytes, chunk.chunk.size});
  WebPDemuxReleaseChunkIterator(&chunk);
  return orientation;
}

}  // namespace

std::expected<RawImage, DecodeError> decode_webp(std::span<const std::byte> file) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data());
  WebPBitstreamFeatures features;
  const VP8StatusCode status = WebPGetFeatures(bytes, file.size(), &features);
  if (status != VP8_STATUS_OK) return std::unexpected(DecodeError{false, status_text(status)});
  // Refused before anything is allocated.
  if (features.has_animation) return std::unexpected(DecodeError{false, "les images WebP animées ne sont pas lues"});
  const bool alpha = features.has_alpha != 0;
  auto image = allocate_image(static_cast<std::uint64_t>(features.width), static_cast<std::uint64_t>(features.height),
                              alpha ? PixelLayout::Bgra8 : PixelLayout::Bgr8);
  if (!image) return std::unexpected(image.error());
  // Fits an int: a WebP width is at most 2^24, which makes 2^26 bytes at four per pixel.
  const int stride = static_cast<int>(image->stride);
  const std::uint8_t* decoded =
      alpha ? WebPDecodeBGRAInto(bytes, file.size(), image->pixels.data(), image->pixels.size(), stride)
            : WebPDecodeBGRInto(bytes, file.size(), image->pixels.data(), image->pixels.size(), stride);
  if (decoded == nullptr) return std::unexpected(DecodeError{true, "données WebP invalides"});
  const WebPData data{bytes, file.size()};
  return RawImage{std::move(*image), orientation_of(data)};
}

}  // namespace vq::image
