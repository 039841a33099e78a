// The pieces of visit_raw_content: the stream scan, the image test of a
// stream's dictionary, inflation in chunks and the UTF-16 reading of
// inflated bytes.
//
// Pure; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vq::pdf {

// The data of every "stream … endstream" of the file, in file order; each
// stream's leading CR and LF after the keyword are left out.
[[nodiscard]] std::vector<std::span<const std::byte>> pdf_stream_data(std::span<const std::byte> file);

enum class StreamKind : std::uint8_t {
  image,         // /Subtype /Image
  font_program,  // an embedded font's outlines
  metadata,      // an XMP packet: /Type /Metadata or /Subtype /XML
  other,
};

// What the dictionary of the stream whose data is `data` (a part of `file`)
// says the stream holds. A dictionary that cannot be read says other.
[[nodiscard]] StreamKind stream_kind(std::span<const std::byte> file, std::span<const std::byte> data);

// Whether the dictionary of the stream whose data is `data` (a part of
// `file`) says /Subtype /Image. A dictionary that cannot be read says no.
[[nodiscard]] bool is_image_stream(std::span<const std::byte> file, std::span<const std::byte> data);

// Hands `take` what a zlib stream (with its header) inflates to, chunk by
// chunk; when inflating fails part-way, what came out before the failure.
void inflate_in_chunks(std::span<const std::byte> data, const std::function<void(std::string_view)>& take);

// Big-endian UTF-16 read as it comes, in any split: a byte or a high
// surrogate left at the end of one part waits for the next.
class Utf16beReader {
 public:
  // Appends the UTF-8 form of the complete units of `bytes` to `out`.
  void read(std::string_view bytes, std::string& out);
  // An unpaired surrogate left waiting becomes U+FFFD; an odd byte is dropped.
  void finish(std::string& out);

 private:
  int pending_byte_ = -1;
  char16_t pending_high_ = 0;
};

// Big-endian UTF-16 pairs as UTF-8; an odd last byte is ignored and unpaired
// surrogates become U+FFFD.
[[nodiscard]] std::string utf16be_text(std::span<const std::byte> bytes);

}  // namespace vq::pdf
