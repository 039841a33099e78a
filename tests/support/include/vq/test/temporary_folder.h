// A fresh folder under the system's temporary folder, removed with all it
// holds when the test ends.
//
// One owner; not shared between threads.
#pragma once

#include <filesystem>
#include <string_view>

namespace vq::test {

class TemporaryFolder {
 public:
  // Throws std::runtime_error when the folder cannot be made.
  TemporaryFolder();
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace vq::test
