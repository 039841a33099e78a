/*
 * Makes a uniquely named folder with mkdtemp and deletes the tree on destruction.
 */
#include "vq/test/temporary_folder.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

namespace vq::test {

TemporaryFolder::TemporaryFolder() {
  // mkdtemp overwrites the six X in place, so it needs a writable string.
  std::string pattern = (std::filesystem::temp_directory_path() / "vq-test-XXXXXX").native();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
  path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace vq::test
