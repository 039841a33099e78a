/*
 * Saves the input and output of a rewritten part side by side, when the build defines
 * VQ_WRITTEN_PARTS.
 */
#include "written_parts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "vq/test/files.h"

namespace vq::office::testing {

void keep_written_part(std::string_view input, std::string_view output) {
#ifdef VQ_WRITTEN_PARTS
  static int counter = 0;
  const std::filesystem::path folder(VQ_WRITTEN_PARTS);
  std::filesystem::create_directories(folder);
  // The leading :: is needed, as testing alone would name the enclosing namespace; the pointer is
  // null outside a running test.
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string stem = std::string(test->test_suite_name()) + "." + test->name() + "." + std::to_string(counter++);
  vq::test::write_file(folder / (stem + ".in.xml"), input);
  vq::test::write_file(folder / (stem + ".out.xml"), output);
#else
  (void)input;
  (void)output;
#endif
}

}  // namespace vq::office::testing
