// The base of every partial fake: each call it does not override must reach
// the wrapped Env with its own arguments, and the answer must come back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vq/pipeline/env.h"

namespace vq::pipeline {
namespace {

namespace fs = std::filesystem;

// Answers every call with a failure that names the call and its arguments.
class EchoEnv final : public Env {
 public:
  // Failing is what lets the answer carry text: the error string names the call and repeats the
  // path, so a call sent to the wrong method or with another path shows up in the comparison.
  std::expected<std::vector<std::byte>, std::string> read_file(const fs::path& path) override {
    return std::unexpected("read_file " + path.native());
  }
  std::expected<std::vector<std::byte>, ConversionFailure> convert_to_word_package(const fs::path& path) override {
    // The reason is set as well as the detail, so the test can see that both fields come back.
    return std::unexpected(ConversionFailure{ConversionFailure::Reason::CannotStart, "convert " + path.native()});
  }
  // The bytes have no name to repeat, so their count stands for them.
  std::expected<std::string, std::string> read_xls_workbook(std::span<const std::byte> xls) override {
    return std::unexpected("read_xls " + std::to_string(xls.size()));
  }
  std::expected<FileType, std::string> file_type(const fs::path& path) override {
    return std::unexpected("file_type " + path.native());
  }
  std::expected<std::vector<fs::path>, std::string> list_folder(const fs::path& folder) override {
    return std::unexpected("list_folder " + folder.native());
  }
  std::expected<void, CreateFailure> create_new_file(const fs::path& path, std::span<const std::byte> bytes,
                                                     FileAccess access) override {
    // The access is echoed only when it is owner_only, as a final " owner"; already_exists is true
    // so that the flag can be checked on the way back.
    return std::unexpected(CreateFailure{true, "create " + path.native() + " " + std::to_string(bytes.size()) +
                                                   (access == FileAccess::owner_only ? " owner" : "")});
  }
  std::expected<void, std::string> replace_file(const fs::path& path, std::span<const std::byte> bytes,
                                                FileAccess access) override {
    return std::unexpected("replace " + path.native() + " " + std::to_string(bytes.size()) +
                           (access == FileAccess::owner_only ? " owner" : ""));
  }
  std::expected<void, std::string> remove_file(const fs::path& path) override {
    return std::unexpected("remove " + path.native());
  }
  // This call cannot fail, so the echo travels in the entry of an ordinary answer.
  FileIdentity file_identity(const fs::path& path) override { return FileIdentity{std::nullopt, "identity " + path.native()}; }
};

TEST(ForwardingEnv, EveryCallReachesTheWrappedEnv) {
  EchoEnv target;
  // The target is declared first and so outlives the Env that wraps it.
  ForwardingEnv env(target);
  const std::vector<std::byte> bytes(3);

  // Reading error() is valid only on a result without a value, which holds here because EchoEnv
  // answers these calls with a failure.
  EXPECT_EQ(env.read_file("/a").error(), "read_file /a");
  const auto conversion = env.convert_to_word_package("/b.doc");
  EXPECT_EQ(conversion.error().reason, ConversionFailure::Reason::CannotStart);
  EXPECT_EQ(conversion.error().detail, "convert /b.doc");
  EXPECT_EQ(env.read_xls_workbook(bytes).error(), "read_xls 3");
  EXPECT_EQ(env.file_type("/c").error(), "file_type /c");
  EXPECT_EQ(env.list_folder("/d").error(), "list_folder /d");
  const auto created = env.create_new_file("/e", bytes, FileAccess::owner_only);
  EXPECT_TRUE(created.error().already_exists);
  EXPECT_EQ(created.error().detail, "create /e 3 owner");
  // Both access values are sent: with one alone, a forwarder that passed a constant in place of
  // its argument could still match.
  EXPECT_EQ(env.replace_file("/f", bytes, FileAccess::usual).error(), "replace /f 3");
  EXPECT_EQ(env.replace_file("/f", bytes, FileAccess::owner_only).error(), "replace /f 3 owner");
  EXPECT_EQ(env.remove_file("/h").error(), "remove /h");
  EXPECT_EQ(env.file_identity("/g").entry, "identity /g");
}

}  // namespace
}  // namespace vq::pipeline
