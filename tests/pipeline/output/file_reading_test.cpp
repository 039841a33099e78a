// What the system Env reads: regular files only, never waiting on the open,
// and nothing past the size limit. A link to /dev/zero or a FIFO fed
// without pause would otherwise fill the memory, and a FIFO without a writer
// would hold the open forever.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <fmt/core.h>
#include <thread>

#include "vq/pipeline/env.h"
#include "vq/test/files.h"
#include "vq/test/temporary_folder.h"

namespace vq::pipeline {
namespace {

namespace fs = std::filesystem;
using vq::test::TemporaryFolder;

long peak_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Keeps a FIFO full for as long as it lives: opened read-write, so that a
// writer is always there, and written without blocking.
class FedFifo {
 public:
  explicit FedFifo(const fs::path& path) : fd_(open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)) {
    feeder_ = std::thread([this] {
      const std::vector<char> zeros(64 * 1024, '\0');
      while (!stop_) {
        if (write(fd_, zeros.data(), zeros.size()) < 0 && errno == EAGAIN) usleep(1000);
      }
    });
  }
  ~FedFifo() {
    stop_ = true;
    feeder_.join();
    close(fd_);
  }

 private:
  int fd_;
  std::atomic<bool> stop_{false};
  std::thread feeder_;
};

TEST(FileReading, OnlyRegularFilesAreRead) {
  TemporaryFolder folder;
  const fs::path base = folder.path();
  fs::create_symlink("/dev/zero", base / "zero.pdf");
  ASSERT_EQ(mkfifo((base / "muet.pdf").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((base / "bavard.pdf").c_str(), 0600), 0);
  fs::create_directory(base / "dossier.pdf");
  FedFifo fed(base / "bavard.pdf");

  struct Case {
    const char* name;
    const char* why;
  };
  const Case cases[] = {
      {"zero.pdf", "a link to a device that never ends"},
      {"muet.pdf", "a FIFO without a writer: the open must not wait"},
      {"bavard.pdf", "a FIFO fed without pause"},
      {"dossier.pdf", "a folder"},
  };
  const long before = peak_kib();
  for (const Case& c : cases) {
    auto read = default_env().read_file(base / c.name);
    ASSERT_FALSE(read) << c.why;
    EXPECT_EQ(read.error(), fmt::format("« {} » n'est pas un fichier ordinaire.", c.name)) << c.why;
  }
  EXPECT_LT(peak_kib() - before, 64 * 1024) << "kibibytes of peak memory taken by the refused reads";
}

TEST(FileReading, AFileOverTheLimitIsRefusedBeforeItIsRead) {
  TemporaryFolder folder;
  const fs::path huge = folder.path() / "énorme.pdf";
  vq::test::write_file(huge, "");
  // Sparse: the size is there, the blocks are not.
  fs::resize_file(huge, (std::uintmax_t{1} << 30) + 1);
  const long before = peak_kib();
  auto read = default_env().read_file(huge);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), "« énorme.pdf » est trop volumineux : plus de 1 Go.");
  EXPECT_LT(peak_kib() - before, 64 * 1024);
}

TEST(FileReading, AWordProcessingFifoIsNotHandedToTheConverter) {
  TemporaryFolder folder;
  const fs::path fifo = folder.path() / "lettre.odt";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  auto converted = default_env().convert_to_word_package(fifo);
  ASSERT_FALSE(converted);
  EXPECT_EQ(converted.error().reason, ConversionFailure::Reason::CannotStart);
  EXPECT_EQ(converted.error().detail, "« lettre.odt » n'est pas un fichier ordinaire.");
}

}  // namespace
}  // namespace vq::pipeline
