/*
 * Creates a uniquely named folder on construction and deletes it with its contents on destruction.
 */
#include "temporary_folder.h"

#include <stdlib.h>

#include <stdexcept>
#include <string>
#include <system_error>

namespace vq::pipeline::test {

TemporaryFolder::TemporaryFolder() {
  // mkdtemp overwrites the six X in place, so it needs a writable string, which afterwards holds
  // the real path.
  std::string pattern = (std::filesystem::temp_directory_path() / "vq-output-test-XXXXXX").native();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
  // The error_code overload reports failures without throwing, as a destructor must not let an
  // exception escape.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace vq::pipeline::test
