#include "conversion.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "vq/pipeline/child_process.h"

namespace vq::pipeline {
namespace {

// A folder made by mkdtemp (mode 0700) and removed with all it holds.
class PrivateFolder {
 public:
  static std::expected<PrivateFolder, std::string> create() {
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) base = "/tmp";
    std::string pattern = (base / "vq-conversion-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return std::unexpected(std::string(std::strerror(errno)));
    return PrivateFolder(std::filesystem::path(pattern));
  }
  PrivateFolder(PrivateFolder&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
  PrivateFolder& operator=(PrivateFolder&&) = delete;
  PrivateFolder(const PrivateFolder&) = delete;
  ~PrivateFolder() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  explicit PrivateFolder(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

// file:// URL of an absolute path, every byte outside the unreserved set and
// '/' percent-encoded, as LibreOffice reads -env:UserInstallation.
std::string file_url(const std::filesystem::path& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (const char c : path.native()) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                       byte == '-' || byte == '.' || byte == '_' || byte == '~' || byte == '/';
    if (plain) {
      url += c;
    } else {
      url += '%';
      url += kHex[byte >> 4];
      url += kHex[byte & 0x0F];
    }
  }
  return url;
}

ConversionFailure failed(std::string detail) { return {ConversionFailure::Reason::Failed, std::move(detail)}; }

}  // namespace

std::expected<std::vector<std::byte>, ConversionFailure> convert_with_libreoffice(
    const std::filesystem::path& source, const ConverterSettings& settings) {
  // LibreOffice would wait on a FIFO until the time limit, or read a device
  // without end.
  if (struct stat info {}; stat(source.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
    return std::unexpected(ConversionFailure{ConversionFailure::Reason::CannotStart, not_regular_message(source)});

  std::error_code error;
  // An absolute path starts with '/', so no file name can pass for an option.
  const std::filesystem::path absolute_source = std::filesystem::absolute(source, error);
  if (error) return std::unexpected(ConversionFailure{ConversionFailure::Reason::CannotStart, error.message()});

  auto folder = PrivateFolder::create();
  if (!folder) return std::unexpected(ConversionFailure{ConversionFailure::Reason::CannotStart, folder.error()});
  const std::filesystem::path profile = folder->path() / "profil";
  const std::filesystem::path output = folder->path() / "sortie";
  if (mkdir(output.c_str(), 0700) != 0) {
    return std::unexpected(ConversionFailure{ConversionFailure::Reason::CannotStart, std::strerror(errno)});
  }

  const std::vector<std::string> argv{
      settings.program.string(),
      "--headless",
      "--norestore",
      "-env:UserInstallation=" + file_url(profile),
      "--convert-to",
      "docx",
      "--outdir",
      output.string(),
      absolute_source.string(),
  };
  auto outcome = run_child(argv, settings.timeout, settings.address_space_limit);
  if (!outcome) return std::unexpected(ConversionFailure{ConversionFailure::Reason::CannotStart, outcome.error()});
  switch (outcome->end) {
    case ChildOutcome::End::TimedOut:
      return std::unexpected(failed("délai dépassé"));
    case ChildOutcome::End::Signalled:
      return std::unexpected(failed("arrêt par le signal " + std::to_string(outcome->code)));
    case ChildOutcome::End::Exited:
      if (outcome->code != 0) return std::unexpected(failed("code de sortie " + std::to_string(outcome->code)));
      break;
  }

  // LibreOffice names its output after the source; the folder is ours, so
  // the one .docx in it is the result whatever the source's name.
  for (const auto& entry : std::filesystem::directory_iterator(output, error)) {
    if (entry.path().extension() != ".docx" || !entry.is_regular_file(error)) continue;
    auto bytes = read_whole_file(entry.path());
    if (!bytes) return std::unexpected(failed(bytes.error()));
    if (bytes->empty()) break;
    return std::move(*bytes);
  }
  return std::unexpected(failed("aucun fichier produit"));
}

}  // namespace vq::pipeline
