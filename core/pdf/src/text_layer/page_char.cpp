/*
 * Derives a 64-bit key from a document's bytes and joins characters into page text, with or
 * without their byte offsets. The key depends on the content alone, so equal files share it
 * wherever they are held in memory.
 */
#include "vq/pdf/page_char.h"

#include <bit>
#include <cstring>

#include "vq/text/unicode.h"

namespace vq::pdf {
namespace {

// SipHash-1-3: one compression round per message word, three finalisation
// rounds (Aumasson and Bernstein's SipHash with c = 1, d = 3).
class SipHash13 {
 public:
  void write(const std::byte* data, std::size_t size) {
    total_ += size;
    while (size > 0) {
      // Tops the buffer up to eight bytes: with 3 pending, it takes 5. How the input is split over
      // calls therefore does not change the hash.
      const std::size_t take = std::min(size, std::size_t{8} - fill_);
      std::memcpy(buffer_ + fill_, data, take);
      fill_ += take;
      data += take;
      size -= take;
      if (fill_ == 8) {
        compress(load_le(buffer_));
        fill_ = 0;
      }
    }
  }

  std::uint64_t finish() {
    // The final word holds the total length modulo 256 in its top byte and the leftover bytes, at
    // most seven, below it. This changes the state, so finish must be called once, after the last
    // write.
    std::uint64_t last = (total_ & 0xFF) << 56;
    for (std::size_t i = 0; i < fill_; ++i) last |= std::uint64_t{buffer_[i]} << (8 * i);
    compress(last);
    v2_ ^= 0xFF;
    round();
    round();
    round();
    return v0_ ^ v1_ ^ v2_ ^ v3_;
  }

 private:
  static std::uint64_t load_le(const unsigned char* p) {
    std::uint64_t value = 0;
    // Starting from the highest byte gives the same little-endian value on any machine.
    for (int i = 7; i >= 0; --i) value = (value << 8) | p[i];
    return value;
  }

  void compress(std::uint64_t m) {
    v3_ ^= m;
    round();
    v0_ ^= m;
  }

  void round() {
    v0_ += v1_; v1_ = std::rotl(v1_, 13); v1_ ^= v0_; v0_ = std::rotl(v0_, 32);
    v2_ += v3_; v3_ = std::rotl(v3_, 16); v3_ ^= v2_;
    v0_ += v3_; v3_ = std::rotl(v3_, 21); v3_ ^= v0_;
    v2_ += v1_; v1_ = std::rotl(v1_, 17); v1_ ^= v2_; v2_ = std::rotl(v2_, 32);
  }

  // Both keys are zero, so the initial state is the bare constants.
  std::uint64_t v0_ = 0x736f6d6570736575ull;
  std::uint64_t v1_ = 0x646f72616e646f6dull;
  std::uint64_t v2_ = 0x6c7967656e657261ull;
  std::uint64_t v3_ = 0x7465646279746573ull;
  unsigned char buffer_[8] = {};
  std::size_t fill_ = 0;
  std::uint64_t total_ = 0;
};

}  // namespace

std::uint64_t document_key(std::span<const std::byte> bytes) {
  // The length goes in first as eight bytes, whatever the width of size_t.
  std::byte length[8];
  std::uint64_t n = bytes.size();
  for (auto& b : length) {
    b = static_cast<std::byte>(n & 0xFF);
    n >>= 8;
  }
  SipHash13 hash;
  hash.write(length, sizeof length);
  hash.write(bytes.data(), bytes.size());
  return hash.finish();
}

PageText page_text_with_offsets(std::span<const PageChar> chars) {
  PageText out;
  out.offsets.reserve(chars.size() + 1);
  for (const auto& c : chars) {
    out.offsets.push_back(out.text.size());
    out.text += c.text;
  }
  // The closing offset lets character i span offsets[i] to offsets[i + 1], the last one included:
  // "ab" and "c" give 0, 2, 3.
  out.offsets.push_back(out.text.size());
  return out;
}

std::string page_text(std::span<const PageChar> chars) {
  std::size_t bytes = 0;
  for (const PageChar& c : chars) bytes += c.text.size();
  std::string text;
  text.reserve(bytes);
  for (const PageChar& c : chars) text += c.text;
  return text;
}

bool is_word_like(std::string_view char_text, bool generated) {
  if (generated || char_text.empty()) return false;
  for (std::size_t pos = 0; pos < char_text.size();) {
    const char32_t c = text::next_code_point(char_text, pos);
    // One other code point rejects the whole text, while a lone hyphen or apostrophe passes.
    if (!(text::is_alphanumeric(c) || c == U'-' || c == U'\'' || c == U'\u2019')) return false;
  }
  return true;
}

}  // namespace vq::pdf
