#include "written_parts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace vq::office::testing {
namespace {

void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(file.good()) << path;
}

}  // namespace

void keep_written_part(std::string_view input, std::string_view output) {
#ifdef VQ_WRITTEN_PARTS
  static int counter = 0;
  const std::filesystem::path folder(VQ_WRITTEN_PARTS);
  std::filesystem::create_directories(folder);
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string stem = std::string(test->test_suite_name()) + "." + test->name() + "." + std::to_string(counter++);
  write_file(folder / (stem + ".in.xml"), input);
  write_file(folder / (stem + ".out.xml"), output);
#else
  (void)input;
  (void)output;
#endif
}

}  // namespace vq::office::testing
