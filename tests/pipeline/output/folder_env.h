// An Env whose folders and files exist only in memory: what each path names,
// what each folder lists, what was created, and a way to make a name appear
// between the choice of an output name and its creation. Reads and
// conversions fail; replacing a file goes to the real system.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "vq/pipeline/env.h"

namespace vq::pipeline::test {

class FolderEnv final : public ForwardingEnv {
 public:
  FolderEnv() : ForwardingEnv(default_env()) {}

  std::map<std::string, FileType> types;  // links already followed
  std::set<std::string> dangling_links;   // no type, yet the name is held
  std::map<std::string, std::vector<std::filesystem::path>> folders;
  std::set<std::string> taken_on_create;  // names someone else creates first
  std::string create_error;               // when not empty, every creation fails with it
  std::map<std::string, std::vector<std::byte>> created;

  std::expected<std::vector<std::byte>, std::string> read_file(const std::filesystem::path&) override {
    return std::unexpected(std::string("No such file or directory"));
  }
  std::expected<std::vector<std::byte>, ConversionFailure> convert_to_word_package(
      const std::filesystem::path&) override {
    return std::unexpected(ConversionFailure{});
  }

  std::expected<FileType, std::string> file_type(const std::filesystem::path& path) override {
    auto found = types.find(path.native());
    if (found == types.end()) return std::unexpected(std::string("No such file or directory"));
    return found->second;
  }

  std::expected<std::vector<std::filesystem::path>, std::string> list_folder(
      const std::filesystem::path& folder) override {
    auto found = folders.find(folder.native());
    if (found == folders.end()) return std::unexpected(std::string("No such file or directory"));
    return found->second;
  }

  std::expected<void, CreateFailure> create_new_file(const std::filesystem::path& path, std::span<const std::byte> bytes,
                                                     FileAccess) override {
    const std::string& name = path.native();
    if (!create_error.empty()) return std::unexpected(CreateFailure{false, create_error});
    if (taken_on_create.erase(name) > 0) types[name] = FileType::Regular;
    if (types.contains(name) || dangling_links.contains(name) || created.contains(name)) {
      return std::unexpected(CreateFailure{true, "File exists"});
    }
    created[name].assign(bytes.begin(), bytes.end());
    types[name] = FileType::Regular;
    return {};
  }
};

}  // namespace vq::pipeline::test
