// The file and process access of the pipeline and of the tools above it,
// behind an interface so that tests can run it in memory (and count what was
// read).
//
// default_env() is the real system: files through POSIX, conversions of
// word-processing files through LibreOffice headless, .xls workbooks read by
// the helper program vq-xls-reader in a child process. It is stateless and may
// be used from any number of threads at once; an Env given by a test is used
// from the calling thread only. A test that fakes some calls only derives
// from ForwardingEnv, which hands the others to the Env it wraps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vq::pipeline {

// Why a conversion gave no package.
struct ConversionFailure {
  enum class Reason {
    CannotStart,  // the converter could not be started; `detail` says why
    Failed,       // it ran but ended badly, timed out or wrote nothing
  };
  Reason reason = Reason::Failed;
  std::string detail;
};

// What a path names once its symbolic links are followed.
enum class FileType { Regular, Directory, Other };

// Why a new file was not created.
struct CreateFailure {
  bool already_exists = false;  // something, a dangling link included, holds the name
  std::string detail;           // the system's description of the failure
};

// Who may read a file the system writes: whoever the umask lets, or its
// owner alone, for the files that hold the values behind pseudonyms
// (correspondence tables).
enum class FileAccess { usual, owner_only };

// What tells two paths apart as files: the file a path reaches, links
// followed, and the directory entry that a write to the path replaces.
struct FileIdentity {
  struct Inode {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const Inode&) const = default;
  };
  std::optional<Inode> file;       // absent when nothing is there (yet)
  std::filesystem::path entry;     // the folder resolved to its real path, then the name
};

class Env {
 public:
  Env() = default;
  Env(const Env&) = delete;
  Env& operator=(const Env&) = delete;
  virtual ~Env();

  // The whole file; the error is the system's description of the failure.
  [[nodiscard]] virtual std::expected<std::vector<std::byte>, std::string> read_file(const std::filesystem::path& path) = 0;

  // A Word package (.docx) made from the word-processing file at `path`.
  [[nodiscard]] virtual std::expected<std::vector<std::byte>, ConversionFailure> convert_to_word_package(
      const std::filesystem::path& path) = 0;

  // What the .xls reader answers for the workbook `xls` (the bytes that
  // office::write_xls_answer writes), read in a child process under a memory
  // and a time limit. The error is a French description for the conversion's
  // "Ce classeur ne peut pas être lu (…)": the reader missing, stopped by a
  // signal, out of memory or of time, or its answer too large.
  [[nodiscard]] virtual std::expected<std::string, std::string> read_xls_workbook(std::span<const std::byte> xls) = 0;

  // What `path` names, symbolic links followed; the error is the system's
  // description (a dangling link is an error).
  [[nodiscard]] virtual std::expected<FileType, std::string> file_type(const std::filesystem::path& path) = 0;

  // The names of the folder's entries in the order the system lists them,
  // without "." and "..". A listing that fails part-way keeps what it read.
  [[nodiscard]] virtual std::expected<std::vector<std::filesystem::path>, std::string> list_folder(
      const std::filesystem::path& folder) = 0;

  // Writes `bytes` as a new file at `path`, complete or not at all: whatever
  // already holds the name (a file, a folder, a link, even a dangling one) is
  // left untouched, and no symbolic link is followed into place.
  [[nodiscard]] virtual std::expected<void, CreateFailure> create_new_file(const std::filesystem::path& path,
                                                                           std::span<const std::byte> bytes,
                                                                           FileAccess access) = 0;

  // Makes `bytes` the whole content of the file at `path`, whether or not the
  // name is taken: a reader sees the old file or the new one, never a part.
  // The bytes go to a new temporary file in the same folder, reach the disk,
  // and are renamed over `path`; a symbolic link at `path` is itself replaced,
  // never followed. The temporary file is created exclusively, without
  // following a link, with the permissions `access` asks from the start. On
  // failure `path` is as it was and the temporary file is gone; the error is
  // the system's description.
  [[nodiscard]] virtual std::expected<void, std::string> replace_file(const std::filesystem::path& path,
                                                                      std::span<const std::byte> bytes,
                                                                      FileAccess access) = 0;

  // Removes the directory entry at `path` (a link itself, not its target);
  // the error is the system's description.
  [[nodiscard]] virtual std::expected<void, std::string> remove_file(const std::filesystem::path& path) = 0;

  // What `path` names now, for telling whether two paths of one operation
  // are the same file. Never fails: what cannot be resolved is compared by
  // its absolute, lexically normal form.
  [[nodiscard]] virtual FileIdentity file_identity(const std::filesystem::path& path) = 0;
};

// A file that one operation reads or writes, with the words a message names
// it by: "le fichier d'origine", "la sortie", "la table de correspondance".
struct OperationFile {
  std::filesystem::path path;
  std::string_view name;
};

// Refuses, before anything is written, a destination that is the same file
// (by device and inode, or by resolved folder and name for what does not
// exist yet) as a file the operation reads or as an earlier destination:
// "{Destination} ne peut pas être {autre}.", as in "La sortie ne peut pas
// être le fichier d'origine.".
[[nodiscard]] std::expected<void, std::string> refuse_clashing_files(Env& env, std::span<const OperationFile> reads,
                                                                     std::span<const OperationFile> writes);

// Every call handed on to another Env.
class ForwardingEnv : public Env {
 public:
  // Requires: `target` outlives this Env.
  explicit ForwardingEnv(Env& target) : target_(target) {}

  [[nodiscard]] std::expected<std::vector<std::byte>, std::string> read_file(const std::filesystem::path& path) override;
  [[nodiscard]] std::expected<std::vector<std::byte>, ConversionFailure> convert_to_word_package(
      const std::filesystem::path& path) override;
  [[nodiscard]] std::expected<std::string, std::string> read_xls_workbook(std::span<const std::byte> xls) override;
  [[nodiscard]] std::expected<FileType, std::string> file_type(const std::filesystem::path& path) override;
  [[nodiscard]] std::expected<std::vector<std::filesystem::path>, std::string> list_folder(
      const std::filesystem::path& folder) override;
  [[nodiscard]] std::expected<void, CreateFailure> create_new_file(const std::filesystem::path& path,
                                                                   std::span<const std::byte> bytes,
                                                                   FileAccess access) override;
  [[nodiscard]] std::expected<void, std::string> replace_file(const std::filesystem::path& path,
                                                              std::span<const std::byte> bytes,
                                                              FileAccess access) override;
  [[nodiscard]] std::expected<void, std::string> remove_file(const std::filesystem::path& path) override;
  [[nodiscard]] FileIdentity file_identity(const std::filesystem::path& path) override;

 private:
  Env& target_;
};

[[nodiscard]] Env& default_env();

// The system Env with its helper programs (the .xls reader, vq-xls-reader)
// taken from `helper_folder`: what a desktop build gives that installs them
// in a folder of its own. default_env() looks for them beside the running
// program, then in ../lib/velmorandique from it, then in the build tree.
[[nodiscard]] std::unique_ptr<Env> make_system_env_with_helpers(const std::filesystem::path& helper_folder);

}  // namespace vq::pipeline
