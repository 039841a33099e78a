#include "vq/pdf/raw_content.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "pdf_lexer.h"
#include "raw_streams.h"
#include "vq/text/unicode.h"

namespace vq::pdf {
namespace {

std::string_view as_text(std::span<const std::byte> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

std::vector<std::span<const std::byte>> pdf_stream_data(std::span<const std::byte> file) {
  const std::string_view text = as_text(file);
  std::vector<std::span<const std::byte>> streams;
  std::size_t pos = 0;
  while (text.size() - pos >= kStreamKeyword.size()) {
    const std::size_t keyword = text.find(kStreamKeyword, pos);
    if (keyword == std::string_view::npos) break;
    const std::size_t start = stream_data_start(file, keyword + kStreamKeyword.size());
    if (text.size() - start < kEndStreamKeyword.size()) break;
    const std::size_t end = text.find(kEndStreamKeyword, start);
    if (end == std::string_view::npos) break;
    streams.push_back(file.subspan(start, end - start));
    pos = end + kEndStreamKeyword.size();
  }
  return streams;
}

std::vector<std::byte> inflate_partially(std::span<const std::byte> data) {
  std::vector<std::byte> out;
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return out;
  // zlib's input pointer is not const, but inflate never writes through it.
  stream.next_in = const_cast<Bytef*>(reinterpret_cast<const Bytef*>(data.data()));
  std::size_t remaining = data.size();
  std::array<Bytef, 64 * 1024> chunk{};
  int status = Z_OK;
  while (status == Z_OK) {
    if (stream.avail_in == 0 && remaining > 0) {
      const auto feed = static_cast<uInt>(std::min<std::size_t>(remaining, 1u << 30));
      stream.avail_in = feed;
      remaining -= feed;
    }
    stream.next_out = chunk.data();
    stream.avail_out = static_cast<uInt>(chunk.size());
    status = inflate(&stream, Z_NO_FLUSH);
    const std::size_t produced = chunk.size() - stream.avail_out;
    const auto* first = reinterpret_cast<const std::byte*>(chunk.data());
    out.insert(out.end(), first, first + produced);
  }
  // Any other status than Z_OK ends the loop: the stream's end, corrupt data,
  // or input exhausted before the end (Z_BUF_ERROR); what came out is kept.
  inflateEnd(&stream);
  return out;
}

std::string utf16be_text(std::span<const std::byte> bytes) {
  std::u16string units(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>((std::to_integer<unsigned>(bytes[2 * i]) << 8) |
                                     std::to_integer<unsigned>(bytes[2 * i + 1]));
  }
  return text::utf16_to_utf8(units);
}

std::string pdf_raw_content(std::span<const std::byte> file) {
  std::string raw(as_text(file));
  for (const auto data : pdf_stream_data(file)) {
    const std::vector<std::byte> inflated = inflate_partially(data);
    if (inflated.empty()) continue;
    raw += '\n';
    raw += as_text(inflated);
    if (inflated.size() >= 2) {
      raw += '\n';
      raw += utf16be_text(inflated);
    }
  }
  return raw;
}

}  // namespace vq::pdf
