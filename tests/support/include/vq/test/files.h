// Whole files written and read back byte for byte, for fixtures handed to
// other programs and for what those programs write.
//
// Plain functions: safe from any thread on files no other thread writes.
#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vq::test {

// The file's bytes; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);
std::vector<std::byte> read_file_bytes(const std::filesystem::path& path);

// Creates or replaces the file with exactly `bytes`; a failed write fails the
// running test.
void write_file(const std::filesystem::path& path, std::string_view bytes);
void write_file(const std::filesystem::path& path, std::span<const std::byte> bytes);

}  // namespace vq::test
