/*
 * Reads a ZIP archive in two passes over one libzip handle. The first pass looks only at what the
 * directory declares: names, encryption and sizes, checked against the caps. The second inflates
 * the listed entries one by one and holds each to its declared size. The first failure in either
 * pass ends the call, so the caller gets the whole archive or none of it.
 */
#include "package/archive_reading.h"

#include <zip.h>

#include <algorithm>
#include <memory>
#include <string_view>

#include "package/text_decoding.h"
#include "vq/text/errors.h"
#include "vq/text/unicode.h"

namespace vq::office {
namespace {

struct ArchiveCloser {
  // Discarding closes the handle without writing anything back.
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct FileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ArchiveHandle = std::unique_ptr<zip_t, ArchiveCloser>;
using FileHandle = std::unique_ptr<zip_file_t, FileCloser>;

std::string describe(int code) {
  switch (code) {
    case ZIP_ER_CRC:
      return "somme de contrôle incorrecte";
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
    case ZIP_ER_ENCRNOTSUPP:
      return "entrée chiffrée";
    case ZIP_ER_COMPNOTSUPP:
      return "méthode de compression non prise en charge";
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA:
      return "données compressées invalides";
    case ZIP_ER_INCONS:
      return "en-tête local incohérent";
    case ZIP_ER_READ:
    case ZIP_ER_EOF:
    case ZIP_ER_SEEK:
      return "données tronquées";
    case ZIP_ER_MEMORY:
      return "mémoire insuffisante";
    default: {
      // The message belongs to the error object, so it is copied into the string before the object
      // is released.
      zip_error_t error;
      zip_error_init_with_code(&error, code);
      std::string text = "lecture impossible (" + std::string(zip_error_strerror(&error)) + ")";
      zip_error_fini(&error);
      return text;
    }
  }
}

ArchiveFailure entry_failure(std::string_view name, std::string_view detail) {
  return {ArchiveFailure::Reason::Entry, text::step_error("entrée « " + std::string(name) + " »", detail)};
}

// For failures of the archive as a whole. They share the Entry reason because that is the one
// whose detail is shown.
ArchiveFailure archive_failure(std::string detail) { return {ArchiveFailure::Reason::Entry, std::move(detail)}; }

std::string decoded_name(const char* raw) {
  const std::string_view bytes(raw);
  return text::is_valid_utf8(bytes) ? std::string(bytes) : cp437_to_utf8(bytes);
}

bool is_directory(std::string_view name) { return name.ends_with('/') || name.ends_with('\\'); }

// Inflates one entry, never past its declared size. The buffer grows with
// what actually comes out, so a size that lies costs no memory; it doubles,
// but never past the declared size, which a truthful entry then fills
// exactly.
std::expected<std::vector<std::byte>, ArchiveFailure> read_entry(zip_t* archive, zip_uint64_t index,
                                                                  const std::string& name, zip_uint64_t size) {
  FileHandle file(zip_fopen_index(archive, index, 0));
  if (!file) return std::unexpected(entry_failure(name, describe(zip_error_code_zip(zip_get_error(archive)))));
  const auto read_failure = [&] {
    return std::unexpected(entry_failure(name, describe(zip_error_code_zip(zip_file_get_error(file.get())))));
  };
  constexpr zip_uint64_t kChunk = 64 * 1024;
  std::vector<std::byte> data;
  // At most 1 MiB is reserved up front, whatever size is declared.
  data.reserve(static_cast<std::size_t>(std::min<zip_uint64_t>(size, 16 * kChunk)));
  while (data.size() < size) {
    const zip_uint64_t want = std::min<zip_uint64_t>(kChunk, size - data.size());
    const std::size_t at = data.size();
    if (at + want > data.capacity()) {
      // For a declared 3 MiB, the room asked for goes from 1 MiB to 2 and then to 3, not 4.
      data.reserve(static_cast<std::size_t>(std::min<zip_uint64_t>(size, std::max<zip_uint64_t>(2 * data.capacity(), at + want))));
    }
    // The vector is widened by a full chunk to give libzip somewhere to write, then cut back to
    // the bytes that came.
    data.resize(at + static_cast<std::size_t>(want));
    const zip_int64_t got = zip_fread(file.get(), data.data() + at, want);
    if (got < 0) return read_failure();
    if (got == 0) return std::unexpected(entry_failure(name, "données plus courtes que la taille annoncée"));
    data.resize(at + static_cast<std::size_t>(got));
  }
  // One read past the declared size shows whether the entry is longer. It also brings libzip to
  // the end of the data, where it compares the checksum, so a mismatch comes back here as a
  // negative count.
  std::byte extra{};
  const zip_int64_t more = zip_fread(file.get(), &extra, 1);
  if (more < 0) return read_failure();
  if (more > 0) return std::unexpected(entry_failure(name, "données plus longues que la taille annoncée"));
  // Closed by hand to see the error code, which the deleter would drop. The handle is released
  // first, or it would be closed twice.
  const int closed = zip_fclose(file.release());
  if (closed != 0) return std::unexpected(entry_failure(name, describe(closed)));
  return data;
}

}  // namespace

std::expected<std::vector<PackageEntry>, ArchiveFailure> read_archive(std::span<const std::byte> bytes) {
  const ArchiveFailure not_an_archive{ArchiveFailure::Reason::NotAnArchive, {}};
  // libzip takes an empty buffer for an empty archive; it is no archive.
  if (bytes.empty()) return std::unexpected(not_an_archive);
  zip_error_t error;
  zip_error_init(&error);
  // The 0 leaves the buffer with the caller: libzip reads `bytes` in place, so they must outlive
  // the archive handle.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (source == nullptr) {
    zip_error_fini(&error);
    return std::unexpected(not_an_archive);
  }
  ArchiveHandle archive(zip_open_from_source(source, ZIP_RDONLY, &error));
  zip_error_fini(&error);
  if (!archive) {
    // An opened archive owns its source and frees it. After a failed open the source is still ours
    // to free.
    zip_source_free(source);
    return std::unexpected(not_an_archive);
  }

  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  if (count < 0) return std::unexpected(not_an_archive);
  if (static_cast<std::uint64_t>(count) > kMaxArchiveEntries) {
    return std::unexpected(archive_failure("trop d'entrées (" + std::to_string(count) + ")"));
  }

  struct Listed {
    zip_uint64_t index;
    std::string name;
    zip_uint64_t size;
  };
  std::vector<Listed> listed;
  listed.reserve(static_cast<std::size_t>(count));
  std::uint64_t total = 0;
  for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The raw flag returns the name's bytes unconverted, so that decoded_name makes the choice of
    // encoding.
    if (zip_stat_index(archive.get(), i, ZIP_FL_ENC_RAW, &stat) != 0 || (stat.valid & ZIP_STAT_NAME) == 0 ||
        (stat.valid & ZIP_STAT_SIZE) == 0) {
      return std::unexpected(archive_failure("entrée " + std::to_string(i + 1) + " illisible"));
    }
    std::string name = decoded_name(stat.name);
    // Directories leave before the encryption and size checks, but they have already counted
    // towards the entry cap.
    if (is_directory(name)) continue;
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && stat.encryption_method != ZIP_EM_NONE) {
      return std::unexpected(entry_failure(name, "entrée chiffrée"));
    }
    if (stat.size > kMaxEntrySize) {
      return std::unexpected(entry_failure(name, "taille décompressée démesurée (" + std::to_string(stat.size) +
                                                     " octets)"));
    }
    // The sum cannot overflow: one size adds at most 512 MiB, and the loop stops once the total
    // passes 1 GiB. Two entries of 512 MiB just fit.
    total += stat.size;
    if (total > kMaxArchiveSize) return std::unexpected(archive_failure("taille décompressée totale démesurée"));
    listed.push_back({i, std::move(name), stat.size});
  }

  std::vector<PackageEntry> entries;
  entries.reserve(listed.size());
  for (Listed& item : listed) {
    auto data = read_entry(archive.get(), item.index, item.name, item.size);
    if (!data) return std::unexpected(data.error());
    // The name is moved out only now, because read_entry needs it for its messages.
    entries.push_back({std::move(item.name), std::move(*data)});
  }
  return entries;
}

}  // namespace vq::office
