/*
 * Connects the `Env` interface to the real system: file operations go to the system_* functions,
 * conversions to LibreOffice and the XLS reader, each with the settings held by the `SystemEnv`.
 * Whole-file reading is done here, under the `kMaxReadBytes` limit, and gives either the complete
 * bytes or an error message. Callers build an environment of their own through the factories or
 * share the default one.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <cstdint>

#include <fmt/core.h>

#include "conversion.h"
#include "vq/text/unicode.h"
#include "system_files.h"

namespace vq::pipeline {
namespace {

std::string too_large_message(const std::filesystem::path& path) {
  // The shift turns bytes into whole GiB, rounding down: 2147483648 >> 30 gives 2. File names are
  // arbitrary bytes, hence the lossy conversion before formatting.
  return fmt::format("« {} » est trop volumineux : plus de {} Go.", text::lossy_utf8(path.filename().native()),
                     kMaxReadBytes >> 30);
}

// Closes its descriptor on every return path. It cannot be copied: two owners would close the same
// number twice, and the second close could hit a file opened since.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

class SystemEnv final : public Env {
 public:
  SystemEnv(ConverterSettings settings, XlsReaderSettings xls_reader)
      : settings_(std::move(settings)), xls_reader_(std::move(xls_reader)) {}

  std::expected<std::vector<std::byte>, std::string> read_file(const std::filesystem::path& path) override {
    return read_whole_file(path);
  }

  std::expected<std::vector<std::byte>, ConversionFailure> convert_to_word_package(
      const std::filesystem::path& path) override {
    return convert_with_libreoffice(path, settings_);
  }

  std::expected<std::string, std::string> read_xls_workbook(std::span<const std::byte> xls) override {
    return read_xls_in_child(xls, xls_reader_);
  }

  std::expected<FileType, std::string> file_type(const std::filesystem::path& path) override {
    return system_file_type(path);
  }

  std::expected<std::vector<std::filesystem::path>, std::string> list_folder(
      const std::filesystem::path& folder) override {
    return system_list_folder(folder);
  }

  std::expected<void, CreateFailure> create_new_file(const std::filesystem::path& path, std::span<const std::byte> bytes,
                                                     FileAccess access) override {
    return system_create_new_file(path, bytes, access);
  }

  std::expected<void, std::string> replace_file(const std::filesystem::path& path, std::span<const std::byte> bytes,
                                                FileAccess access) override {
    return system_replace_file(path, bytes, access);
  }

  std::expected<void, std::string> remove_file(const std::filesystem::path& path) override {
    return system_remove_file(path);
  }

  FileIdentity file_identity(const std::filesystem::path& path) override { return system_file_identity(path); }

 private:
  ConverterSettings settings_;
  XlsReaderSettings xls_reader_;
};

}  // namespace

Env::~Env() = default;

std::expected<std::vector<std::byte>, std::string> read_whole_file(const std::filesystem::path& path) {
  // O_NONBLOCK: a FIFO without a writer would otherwise hold the open
  // forever. It changes nothing for the regular files that are read.
  FileDescriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) return std::unexpected(std::string(std::strerror(errno)));
  struct stat info {};
  // Asks the open descriptor, not the path, so the checks apply to the very file that is read even
  // if the name is replaced meanwhile.
  if (fstat(file.get(), &info) != 0) return std::unexpected(std::string(std::strerror(errno)));
  // A device, a FIFO or a socket may never end: /dev/zero or a pipe fed
  // without pause would fill the memory.
  if (!S_ISREG(info.st_mode)) return std::unexpected(not_regular_message(path));
  // Tested before the vector is sized, so an oversized file costs no allocation. A file of exactly
  // `kMaxReadBytes` is accepted.
  if (static_cast<std::uint64_t>(info.st_size) > kMaxReadBytes) return std::unexpected(too_large_message(path));

  // The size is a hint only: a file that grows or shrinks while it is read is
  // read to its end all the same, up to the limit. Reading the expected size
  // straight into the vector keeps the usual case to one buffer and no copy.
  std::vector<std::byte> bytes(static_cast<std::size_t>(info.st_size));
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = read(file.get(), bytes.data() + filled, bytes.size() - filled);
    // A signal interrupted the read before any byte came; the same position is tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::unexpected(std::string(std::strerror(errno)));
    // The file ended before its announced size.
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  // Drops the zeroed tail that a shrunken file left unfilled.
  bytes.resize(filled);
  std::byte chunk[64 * 1024];
  // Reads whatever lies past the announced size, and needs at least one read to see the end. For a
  // file announced at 10 bytes that has grown to 15, the loop above takes 10, this one takes 5,
  // then a read of 0 ends it.
  while (true) {
    const ssize_t got = read(file.get(), chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::unexpected(std::string(std::strerror(errno)));
    if (got == 0) break;
    // Checked before the insert, so the result never exceeds the limit however fast the file
    // grows.
    if (bytes.size() + static_cast<std::size_t>(got) > kMaxReadBytes) return std::unexpected(too_large_message(path));
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  return bytes;
}

std::string not_regular_message(const std::filesystem::path& path) {
  return fmt::format("« {} » n'est pas un fichier ordinaire.", text::lossy_utf8(path.filename().native()));
}

std::unique_ptr<Env> make_system_env(ConverterSettings settings, XlsReaderSettings xls_reader) {
  return std::make_unique<SystemEnv>(std::move(settings), std::move(xls_reader));
}

std::unique_ptr<Env> make_system_env_with_helpers(const std::filesystem::path& helper_folder) {
  XlsReaderSettings xls_reader;
  // Only the reader's program path is set; its other settings and the converter's keep their
  // defaults.
  xls_reader.program = helper_folder / kXlsReaderName;
  return make_system_env(ConverterSettings{}, std::move(xls_reader));
}

Env& default_env() {
  // Built on the first call, once even if several threads arrive together, then shared by all
  // callers.
  static SystemEnv env{ConverterSettings{}, XlsReaderSettings{}};
  return env;
}

}  // namespace vq::pipeline
