/*
 * Hands a workbook's bytes to a helper process through an in-memory file and returns what the
 * helper prints, or a French reason for having none. The folder lookup supplies the helper's
 * default path, and the reading then runs in fixed order: fill the file, rewind it, run the child,
 * judge how it ended. No state outlives a call.
 */
#include "xls_reading.h"

#include <sys/mman.h>
#include <unistd.h>

#include <fmt/core.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "vq/pipeline/child_process.h"

namespace vq::pipeline {
namespace {

// The reader's exit status when memory ran out outside FreeXL.
constexpr int kReaderOutOfMemory = 3;

// Sole owner of a descriptor, hence not copyable: a copy would close it twice. It accepts the -1
// of a failed call and leaves it unclosed, so callers test get() first.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  [[nodiscard]] int get() const { return fd_; }

 private:
  int fd_;
};

// Loops because write may take only part of the bytes; a call interrupted by a signal is retried
// from the same offset. Empty input succeeds without a write.
std::expected<void, std::string> write_all(int fd, std::span<const std::byte> bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::unexpected(std::string(std::strerror(errno)));
    written += static_cast<std::size_t>(n);
  }
  return {};
}

// The error_code overload makes a missing or unreadable folder count as false instead of throwing.
bool holds_reader(const std::filesystem::path& folder) {
  std::error_code error;
  return std::filesystem::is_regular_file(folder / kXlsReaderName, error);
}

}  // namespace

std::filesystem::path default_helper_folder() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    const std::filesystem::path own = program.parent_path();
    if (holds_reader(own)) return own;
    // Resolved on the text alone: /usr/bin/../lib becomes /usr/lib.
    const std::filesystem::path installed = (own / ".." / "lib" / "velmorandique").lexically_normal();
    if (holds_reader(installed)) return installed;
  }
  return VQ_BUILD_HELPER_FOLDER;
}

std::expected<std::string, std::string> read_xls_in_child(std::span<const std::byte> xls,
                                                          const XlsReaderSettings& settings) {
  // The workbook goes to the reader as its standard input, from memory.
  const Descriptor input(::memfd_create("classeur-xls", MFD_CLOEXEC));
  if (input.get() < 0) return std::unexpected(fmt::format("fichier en mémoire impossible : {}", std::strerror(errno)));
  if (auto written = write_all(input.get(), xls); !written) {
    return std::unexpected(fmt::format("fichier en mémoire impossible : {}", written.error()));
  }
  // Writing left the offset at the end, and the child shares it: without the rewind it would read
  // an empty input.
  if (::lseek(input.get(), 0, SEEK_SET) != 0) {
    return std::unexpected(fmt::format("fichier en mémoire impossible : {}", std::strerror(errno)));
  }

  const std::vector<std::string> argv{settings.program.string()};
  auto ran = run_child_capturing(argv, settings.timeout, settings.answer_limit,
                                 CaptureOptions{input.get(), settings.address_space_limit});
  if (!ran) return std::unexpected(fmt::format("lecteur des classeurs .xls inutilisable : {}", ran.error()));
  // Tested before the child's end, so a cut answer is reported as too large however the child
  // stopped.
  if (ran->output_cut) return std::unexpected(std::string("classeur trop volumineux pour être lu"));
  switch (ran->outcome.end) {
    case ChildOutcome::End::TimedOut:
      return std::unexpected(std::string("lecture trop longue, abandonnée"));
    case ChildOutcome::End::Signalled:
      return std::unexpected(
          fmt::format("fichier endommagé : sa lecture s'est arrêtée sur le signal {}", ran->outcome.code));
    case ChildOutcome::End::Exited:
      if (ran->outcome.code == kReaderOutOfMemory) return std::unexpected(std::string("mémoire insuffisante"));
      if (ran->outcome.code != 0) {
        return std::unexpected(fmt::format("le lecteur .xls a échoué (code de sortie {})", ran->outcome.code));
      }
      break;
  }
  return std::move(ran->output);
}

}  // namespace vq::pipeline
