#include "system_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include <fmt/core.h>

namespace vq::pipeline {
namespace {

std::string system_error(int code) { return std::string(std::strerror(code)); }

// A name beside the target that no one else picks: hidden, so that a batch
// over the folder never takes it for a document while it is being written.
std::filesystem::path temporary_sibling(const std::filesystem::path& target) {
  std::array<std::uint8_t, 8> noise{};
  std::size_t filled = 0;
  while (filled < noise.size()) {
    const ssize_t got = getrandom(noise.data() + filled, noise.size() - filled, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // the exclusive open below still refuses a clash
    filled += static_cast<std::size_t>(got);
  }
  std::string name = ".vq-";
  for (const std::uint8_t b : noise) name += fmt::format("{:02x}", b);
  name += ".tmp";
  return target.parent_path() / name;
}

bool write_all(int fd, std::span<const std::byte> bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t put = write(fd, bytes.data() + written, bytes.size() - written);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return false;
    written += static_cast<std::size_t>(put);
  }
  return true;
}

// A new file beside `target` holding `bytes`, on the disk before anyone
// sees it under another name; the errno of the failure otherwise, with
// nothing left behind.
std::expected<std::filesystem::path, int> write_temporary_sibling(const std::filesystem::path& target,
                                                                  std::span<const std::byte> bytes,
                                                                  FileAccess access) {
  // Owner-only files are created so: no one else can open them even for the
  // moment before they are complete.
  const mode_t mode = access == FileAccess::owner_only ? 0600 : 0666;
  std::filesystem::path temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temporary = temporary_sibling(target);
    fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) return std::unexpected(errno);
  }
  if (fd < 0) return std::unexpected(EEXIST);

  // The whole content reaches the disk before the name appears, so a reader
  // of the folder never sees a half-written file.
  int failure = 0;
  if (!write_all(fd, bytes) || fsync(fd) != 0) failure = errno;
  if (close(fd) != 0 && failure == 0) failure = errno;
  if (failure == 0) return temporary;
  unlink(temporary.c_str());
  return std::unexpected(failure);
}

// Moves the finished temporary file to its name unless the name is taken.
// rename(2) would replace what is there, so the kernel's no-replace rename is
// used, and link(2), which never replaces either, where a file system lacks it.
int move_into_place(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
  if (link(from.c_str(), to.c_str()) != 0) return errno;
  unlink(from.c_str());
  return 0;
}

}  // namespace

std::expected<FileType, std::string> system_file_type(const std::filesystem::path& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return std::unexpected(system_error(errno));
  if (S_ISREG(info.st_mode)) return FileType::Regular;
  if (S_ISDIR(info.st_mode)) return FileType::Directory;
  return FileType::Other;
}

std::expected<std::vector<std::filesystem::path>, std::string> system_list_folder(
    const std::filesystem::path& folder) {
  DIR* listing = opendir(folder.c_str());
  if (listing == nullptr) return std::unexpected(system_error(errno));
  std::vector<std::filesystem::path> names;
  while (true) {
    const dirent* entry = readdir(listing);
    // readdir cannot step over an entry it failed to read: the listing ends
    // there with what it gave so far.
    if (entry == nullptr) break;
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    names.emplace_back(name);
  }
  closedir(listing);
  return names;
}

std::expected<void, CreateFailure> system_create_new_file(const std::filesystem::path& path,
                                                          std::span<const std::byte> bytes, FileAccess access) {
  auto temporary = write_temporary_sibling(path, bytes, access);
  if (!temporary) return std::unexpected(CreateFailure{false, system_error(temporary.error())});
  const int failure = move_into_place(*temporary, path);
  if (failure == 0) return {};
  unlink(temporary->c_str());
  return std::unexpected(CreateFailure{failure == EEXIST, system_error(failure)});
}

std::expected<void, std::string> system_replace_file(const std::filesystem::path& path,
                                                     std::span<const std::byte> bytes, FileAccess access) {
  auto temporary = write_temporary_sibling(path, bytes, access);
  if (!temporary) return std::unexpected(system_error(temporary.error()));
  // rename(2) puts the new file under the name in one step, and replaces a
  // link at `path` rather than writing through it.
  if (rename(temporary->c_str(), path.c_str()) == 0) return {};
  const int failure = errno;
  unlink(temporary->c_str());
  return std::unexpected(system_error(failure));
}

std::expected<void, std::string> system_remove_file(const std::filesystem::path& path) {
  if (unlink(path.c_str()) != 0) return std::unexpected(system_error(errno));
  return {};
}

FileIdentity system_file_identity(const std::filesystem::path& path) {
  FileIdentity identity;
  if (struct stat info {}; stat(path.c_str(), &info) == 0)
    identity.file = FileIdentity::Inode{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};

  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error).lexically_normal();
  if (error) {
    identity.entry = path.lexically_normal();
    return identity;
  }
  // The entry a write replaces is the last name in its folder, the folder
  // reached through whatever links lead to it.
  const std::filesystem::path folder = absolute.has_filename() ? absolute.parent_path() : absolute;
  const std::filesystem::path name = absolute.has_filename() ? absolute.filename() : std::filesystem::path();
  const std::filesystem::path real_folder = std::filesystem::canonical(folder, error);
  identity.entry = (error ? folder : real_folder) / name;
  return identity;
}

}  // namespace vq::pipeline
