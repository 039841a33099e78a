// The ZIP writer (APPNOTE 6.3): local header and deflated data per entry,
// then the central directory and its end record. Every size and offset must
// fit the 32-bit fields; ZIP64 is not written, Office has no need of it.
#include <zlib.h>

#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>
#include <string_view>

#include "package/package_writing.h"

namespace vq::office {
namespace {

constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint16_t kVersionNeeded = 20;               // deflate
constexpr std::uint16_t kVersionMadeBy = (3 << 8) | 20;    // Unix, so that the permissions are read
constexpr std::uint16_t kUtf8Flag = 1 << 11;
constexpr std::uint16_t kDeflate = 8;
constexpr std::uint16_t kDosTime = 0;                      // 00:00:00
constexpr std::uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;  // 1980-01-01
constexpr std::uint32_t kRegularFile0644 = 0100644u << 16;
constexpr std::uint64_t kMax32 = std::numeric_limits<std::uint32_t>::max();
// 0xFFFF in the end record's counts announces ZIP64.
constexpr std::size_t kMaxEntries = 0xFFFE;

struct CentralRecord {
  std::string_view name;
  std::uint16_t flags = 0;
  std::uint32_t crc = 0;
  std::uint32_t compressed = 0;
  std::uint32_t size = 0;
  std::uint32_t offset = 0;
};

class Output {
 public:
  void u16(std::uint16_t value) {
    bytes_.push_back(static_cast<std::byte>(value & 0xFF));
    bytes_.push_back(static_cast<std::byte>(value >> 8));
  }
  void u32(std::uint32_t value) {
    u16(static_cast<std::uint16_t>(value & 0xFFFF));
    u16(static_cast<std::uint16_t>(value >> 16));
  }
  void text(std::string_view text) {
    for (const char c : text) bytes_.push_back(static_cast<std::byte>(c));
  }
  std::vector<std::byte>& bytes() { return bytes_; }

 private:
  std::vector<std::byte> bytes_;
};

bool is_ascii(std::string_view name) {
  for (const char c : name) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

std::string_view as_text(const std::vector<std::byte>& data) {
  return {reinterpret_cast<const char*>(data.data()), data.size()};
}

std::string too_large(std::string_view name) {
  return "Archive : l'entrée « " + std::string(name) +
         " » dépasse 4 Gio, ce qu'une archive sans extension ZIP64 ne peut pas décrire";
}

// Raw deflate of the pieces, one after the other, appended to `out`; the
// compressed length. Requires: each piece is shorter than 4 GiB.
std::expected<std::uint64_t, std::string> deflate_into(std::vector<std::byte>& out,
                                                       std::span<const std::string_view> pieces,
                                                       std::string_view name) {
  const auto failure = [name] {
    return std::unexpected("Archive : compression impossible de l'entrée « " + std::string(name) + " »");
  };
  z_stream stream{};
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    return failure();
  }
  // Through a small buffer, so that the archive never takes the room of a
  // whole uncompressed entry: a worksheet shrinks several times over.
  std::array<std::byte, 1 << 16> chunk;
  int status = Z_OK;
  for (std::size_t k = 0; k < pieces.size() && status != Z_STREAM_ERROR; ++k) {
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(pieces[k].data()));
    stream.avail_in = static_cast<uInt>(pieces[k].size());
    const int flush = k + 1 == pieces.size() ? Z_FINISH : Z_NO_FLUSH;
    do {
      stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
      stream.avail_out = static_cast<uInt>(chunk.size());
      status = deflate(&stream, flush);
      if (status == Z_STREAM_ERROR) break;
      out.insert(out.end(), chunk.begin(), chunk.end() - stream.avail_out);
    } while (stream.avail_out == 0);
  }
  const std::uint64_t written = stream.total_out;
  deflateEnd(&stream);
  if (status != Z_STREAM_END) return failure();
  return written;
}

}  // namespace

std::expected<std::vector<std::byte>, std::string> write_package(std::span<const PackageEntry> entries,
                                                                 const NewEntries& new_entries) {
  if (entries.size() > kMaxEntries) {
    return std::unexpected("Archive : " + std::to_string(entries.size()) +
                           " entrées, plus qu'une archive sans extension ZIP64 n'en peut compter");
  }
  Output out;
  std::vector<CentralRecord> central;
  central.reserve(entries.size());
  for (const PackageEntry& entry : entries) {
    if (entry.name.size() > 0xFFFF) {
      return std::unexpected("Archive : nom d'entrée trop long (" + std::to_string(entry.name.size()) + " octets)");
    }
    const auto replaced = new_entries.find(entry.name);
    std::vector<std::string_view> pieces;
    if (replaced != new_entries.end()) {
      pieces.assign(replaced->second.pieces.begin(), replaced->second.pieces.end());
    }
    if (pieces.empty()) pieces.push_back(replaced != new_entries.end() ? std::string_view() : as_text(entry.data));
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    for (const std::string_view piece : pieces) {
      size += piece.size();
      // deflate and crc32 take their input length as a 32-bit count.
      if (size >= kMax32) return std::unexpected(too_large(entry.name));
      crc = static_cast<std::uint32_t>(
          crc32(crc, reinterpret_cast<const Bytef*>(piece.data()), static_cast<uInt>(piece.size())));
    }
    const std::uint64_t offset = out.bytes().size();
    if (offset >= kMax32) return std::unexpected(too_large(entry.name));
    CentralRecord record;
    record.name = entry.name;
    record.flags = is_ascii(entry.name) ? 0 : kUtf8Flag;
    record.crc = crc;
    record.size = static_cast<std::uint32_t>(size);
    record.offset = static_cast<std::uint32_t>(offset);

    out.u32(kLocalSignature);
    out.u16(kVersionNeeded);
    out.u16(record.flags);
    out.u16(kDeflate);
    out.u16(kDosTime);
    out.u16(kDosDate);
    out.u32(record.crc);
    const std::size_t compressed_field = out.bytes().size();
    out.u32(0);
    out.u32(record.size);
    out.u16(static_cast<std::uint16_t>(entry.name.size()));
    out.u16(0);
    out.text(entry.name);
    auto compressed = deflate_into(out.bytes(), pieces, entry.name);
    if (!compressed) return std::unexpected(compressed.error());
    if (*compressed >= kMax32) return std::unexpected(too_large(entry.name));
    record.compressed = static_cast<std::uint32_t>(*compressed);
    for (std::size_t i = 0; i < 4; ++i) {
      out.bytes()[compressed_field + i] = static_cast<std::byte>((record.compressed >> (8 * i)) & 0xFF);
    }
    central.push_back(record);
  }

  const std::uint64_t directory_start = out.bytes().size();
  for (const CentralRecord& record : central) {
    out.u32(kCentralSignature);
    out.u16(kVersionMadeBy);
    out.u16(kVersionNeeded);
    out.u16(record.flags);
    out.u16(kDeflate);
    out.u16(kDosTime);
    out.u16(kDosDate);
    out.u32(record.crc);
    out.u32(record.compressed);
    out.u32(record.size);
    out.u16(static_cast<std::uint16_t>(record.name.size()));
    out.u16(0);  // extra field
    out.u16(0);  // comment
    out.u16(0);  // disk
    out.u16(0);  // internal attributes
    out.u32(kRegularFile0644);
    out.u32(record.offset);
    out.text(record.name);
  }
  const std::uint64_t directory_size = out.bytes().size() - directory_start;
  if (directory_start >= kMax32 || directory_size >= kMax32) {
    return std::unexpected(
        std::string("Archive : plus de 4 Gio, ce qu'une archive sans extension ZIP64 ne peut pas décrire"));
  }
  out.u32(kEndSignature);
  out.u16(0);
  out.u16(0);
  out.u16(static_cast<std::uint16_t>(central.size()));
  out.u16(static_cast<std::uint16_t>(central.size()));
  out.u32(static_cast<std::uint32_t>(directory_size));
  out.u32(static_cast<std::uint32_t>(directory_start));
  out.u16(0);  // comment
  return std::move(out.bytes());
}

}  // namespace vq::office
