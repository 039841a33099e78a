// Reading every entry of a ZIP archive held in memory, whole, with libzip.
// Pure; any thread (each call opens its own archive handle).
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "vq/office/office_document.h"

namespace vq::office {

// Office documents come from anyone, so an archive is refused before
// anything is inflated when its entry count, one entry's declared size or
// the sum of the declared sizes passes these caps, which lie far above any
// real document; and no entry is read past its declared size. A small
// archive cannot then make the reader inflate gigabytes.
inline constexpr std::size_t kMaxArchiveEntries = 50'000;
inline constexpr std::uint64_t kMaxEntrySize = std::uint64_t{512} << 20;
inline constexpr std::uint64_t kMaxArchiveSize = std::uint64_t{1} << 30;

struct ArchiveFailure {
  enum class Reason : std::uint8_t {
    NotAnArchive,  // the bytes are no ZIP archive, or its directory is damaged
    Entry,         // an entry cannot be read, or a cap is passed
  };
  Reason reason = Reason::NotAnArchive;
  std::string detail;  // French, for Reason::Entry
};

// The entries in archive order, directories skipped. Names are UTF-8 when
// their bytes are, else read as code page 437.
[[nodiscard]] std::expected<std::vector<PackageEntry>, ArchiveFailure> read_archive(std::span<const std::byte> bytes);

}  // namespace vq::office
