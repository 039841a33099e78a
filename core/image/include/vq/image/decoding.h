// Decoding an image file into upright pixels ready for a PDF image object.
//
// The format is recognised from the file's first bytes, never from its name.
// A DecodedImage owns its pixels; its layout is one of those the PDF engine
// takes as a bitmap as they are, so the pixels are copied once more only,
// into the image object. Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <expected>
#include <memory>
#include <span>
#include <string>

namespace vq::image {

// Every decoder refuses an image whose pixels (or whose own working memory)
// would take more than this.
inline constexpr std::size_t kDecodeAllocationLimit = 512u * 1024u * 1024u;

// Byte order of a pixel, first byte first; X is an unused byte.
enum class PixelLayout : std::uint8_t { Gray8, Bgr8, Bgrx8, Bgra8 };

[[nodiscard]] std::size_t bytes_per_pixel(PixelLayout layout);

// Pixel memory from malloc or from a decoder's own allocator, released by the
// matching function.
class PixelBuffer {
 public:
  PixelBuffer() = default;
  // An empty buffer when the memory is not available.
  [[nodiscard]] static PixelBuffer allocate(std::size_t size);
  [[nodiscard]] static PixelBuffer adopt(std::uint8_t* data, std::size_t size, void (*release)(void*));

  [[nodiscard]] std::uint8_t* data() const { return data_.get(); }
  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] bool empty() const { return data_ == nullptr; }

 private:
  std::unique_ptr<std::uint8_t, void (*)(void*)> data_{nullptr, std::free};
  std::size_t size_ = 0;
};

struct DecodedImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  PixelLayout layout = PixelLayout::Bgr8;
  std::size_t stride = 0;  // bytes from one row to the next
  PixelBuffer pixels;
};

// The image of `file`, upright as its EXIF orientation says, an alpha
// channel laid on white (never Bgra8 out). The error is the whole French
// message: "Image illisible ou format non pris en charge : …" when the
// format is not recognised or the decoder refuses the image, "Image
// illisible : …" when its pixels cannot be decoded.
[[nodiscard]] std::expected<DecodedImage, std::string> decode_image(std::span<const std::byte> file);

}  // namespace vq::image
