// An Env over files held in memory. Every read and every conversion is
// recorded, so a test can tell that a refused file was never touched; the
// other calls go to the real system.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "vq/pipeline/env.h"

namespace vq::pipeline::test {

class MemoryEnv final : public ForwardingEnv {
 public:
  MemoryEnv() : ForwardingEnv(default_env()) {}

  std::map<std::string, std::vector<std::byte>> files;
  std::expected<std::vector<std::byte>, ConversionFailure> conversion = std::vector<std::byte>{};
  std::vector<std::string> reads;
  std::vector<std::string> conversions;

  std::expected<std::vector<std::byte>, std::string> read_file(const std::filesystem::path& path) override {
    reads.push_back(path.string());
    auto found = files.find(path.string());
    if (found == files.end()) return std::unexpected(std::string("No such file or directory"));
    return found->second;
  }

  std::expected<std::vector<std::byte>, ConversionFailure> convert_to_word_package(
      const std::filesystem::path& path) override {
    conversions.push_back(path.string());
    return conversion;
  }
};

}  // namespace vq::pipeline::test
