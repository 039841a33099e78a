/*
 * Reads and writes whole files in binary mode, so that no byte is translated; the byte versions go
 * through the text ones.
 */
#include "vq/test/files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace vq::test {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::byte> read_file_bytes(const std::filesystem::path& path) {
  const std::string text = read_file(path);
  const auto* first = reinterpret_cast<const std::byte*>(text.data());
  // The bytes are copied out before the local text is destroyed.
  return {first, first + text.size()};
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
  // Truncating means a shorter text leaves nothing of the old file behind it.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  EXPECT_TRUE(out.good()) << path;
}

void write_file(const std::filesystem::path& path, std::span<const std::byte> bytes) {
  write_file(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace vq::test
