/*
 * Picks a decoder from the first bytes of a file, then turns its result into the image the caller
 * gets. decode_image runs the steps in a fixed order: decode, turn upright with apply_orientation,
 * lay on white. The decoders get their pixel buffers from allocate_image, which asks
 * check_image_size first, so an oversized header is refused before memory is taken. Nothing is
 * kept between calls.
 */
#include "vq/image/decoding.h"

#include <cstring>
#include <fmt/core.h>
#include <limits>

#include "image_decoders.h"

namespace vq::image {
namespace {

// The length test comes first because memcmp would otherwise read past the end of a short or empty
// file.
bool starts_with(std::span<const std::byte> file, std::string_view signature, std::size_t at = 0) {
  if (file.size() < at + signature.size()) return false;
  return std::memcmp(file.data() + at, signature.data(), signature.size()) == 0;
}

using Decoder = std::expected<RawImage, DecodeError> (*)(std::span<const std::byte>);

// The sv suffix matters: it keeps the zero bytes inside the TIFF signatures, where a plain C
// string would end at the first one and compare fewer bytes.
Decoder decoder_for(std::span<const std::byte> file) {
  using namespace std::string_view_literals;
  if (starts_with(file, "\x89PNG\r\n\x1a\n"sv)) return decode_png;
  if (starts_with(file, "\xff\xd8\xff"sv)) return decode_jpeg;
  // Classic and BigTIFF, both byte orders.
  if (starts_with(file, "II*\0"sv) || starts_with(file, "MM\0*"sv) || starts_with(file, "II+\0"sv) ||
      starts_with(file, "MM\0+"sv)) {
    return decode_tiff;
  }
  // RIFF is a container that other formats use too. Bytes 4 to 7 hold a length, so the form name
  // is looked for at offset 8.
  if (starts_with(file, "RIFF"sv) && starts_with(file, "WEBP"sv, 8)) return decode_webp;
  if (starts_with(file, "BM"sv)) return decode_bmp;
  return nullptr;
}

}  // namespace

std::size_t bytes_per_pixel(PixelLayout layout) {
  switch (layout) {
    case PixelLayout::Gray8:
      return 1;
    case PixelLayout::Bgr8:
      return 3;
    case PixelLayout::Bgrx8:
    case PixelLayout::Bgra8:
      return 4;
  }
  return 4;
}

// The bytes are left uninitialised. size_ is set only when malloc succeeds, and allocate_image
// relies on this to notice a failure through empty().
PixelBuffer PixelBuffer::allocate(std::size_t size) {
  PixelBuffer buffer;
  buffer.data_.reset(static_cast<std::uint8_t*>(std::malloc(size)));
  if (buffer.data_) buffer.size_ = size;
  return buffer;
}

// Takes ownership of data: release is called on it when the buffer lets it go. A null pointer
// gives size 0 whatever size says, and release is then not called.
PixelBuffer PixelBuffer::adopt(std::uint8_t* data, std::size_t size, void (*release)(void*)) {
  PixelBuffer buffer;
  buffer.data_ = std::unique_ptr<std::uint8_t, void (*)(void*)>(data, release);
  buffer.size_ = data == nullptr ? 0 : size;
  return buffer;
}

std::expected<void, DecodeError> check_image_size(std::uint64_t width, std::uint64_t height, PixelLayout layout) {
  if (width == 0 || height == 0) return std::unexpected(DecodeError{false, "image sans pixels"});
  const std::uint64_t pixel = bytes_per_pixel(layout);
  // Dividing the limit by the height avoids a product that could overflow; the zero test above
  // keeps the division valid. With the 512 MiB of the message and four bytes a pixel, 10000 ×
  // 10000 passes (40000 against 53687) and 12000 × 12000 is refused (48000 against 44739). The
  // 32-bit bounds also make the casts in allocate_image lossless.
  if (width > std::numeric_limits<std::uint32_t>::max() || height > std::numeric_limits<std::uint32_t>::max() ||
      width * pixel > kDecodeAllocationLimit / height) {
    return std::unexpected(DecodeError{
        false, fmt::format("image trop grande ({} × {} pixels), au-delà de la limite de 512 Mio", width, height)});
  }
  return {};
}

std::expected<DecodedImage, DecodeError> allocate_image(std::uint64_t width, std::uint64_t height,
                                                        PixelLayout layout) {
  auto fits = check_image_size(width, height, layout);
  if (!fits) return std::unexpected(fits.error());
  const std::uint64_t pixel = bytes_per_pixel(layout);
  DecodedImage image;
  image.width = static_cast<std::uint32_t>(width);
  image.height = static_cast<std::uint32_t>(height);
  image.layout = layout;
  image.stride = static_cast<std::size_t>(width * pixel);
  image.pixels = PixelBuffer::allocate(image.stride * image.height);
  if (image.pixels.empty()) return std::unexpected(DecodeError{false, "mémoire insuffisante"});
  return image;
}

void flatten_alpha_on_white(DecodedImage& image) {
  if (image.layout != PixelLayout::Bgra8) return;
  for (std::uint32_t y = 0; y < image.height; ++y) {
    std::uint8_t* pixel = image.pixels.data() + y * image.stride;
    for (std::uint32_t x = 0; x < image.width; ++x, pixel += 4) {
      const unsigned alpha = pixel[3];
      for (int channel = 0; channel < 3; ++channel) {
        // Colour 100 at alpha 128 gives (12800 + 32385) / 255 = 177. Alpha 0 gives white and alpha
        // 255 leaves the channel as it was.
        pixel[channel] = static_cast<std::uint8_t>((pixel[channel] * alpha + 255u * (255u - alpha)) / 255u);
      }
      pixel[3] = 255;
    }
  }
  // With the layout changed, a second call returns at once.
  image.layout = PixelLayout::Bgrx8;
}

std::expected<DecodedImage, std::string> decode_image(std::span<const std::byte> file) {
  const Decoder decoder = decoder_for(file);
  if (decoder == nullptr) {
    return std::unexpected(std::string("Image illisible ou format non pris en charge : format d'image non reconnu"));
  }
  auto raw = decoder(file);
  if (!raw) {
    // in_pixels chooses the wording: once the header was accepted, the format is no longer put in
    // doubt.
    const char* label = raw.error().in_pixels ? "Image illisible : " : "Image illisible ou format non pris en charge : ";
    return std::unexpected(label + raw.error().detail);
  }
  auto upright = apply_orientation(std::move(raw->image), raw->orientation);
  if (!upright) return std::unexpected("Image illisible ou format non pris en charge : " + upright.error().detail);
  flatten_alpha_on_white(*upright);
  return std::move(*upright);
}

}  // namespace vq::image
