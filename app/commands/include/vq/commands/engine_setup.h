// Binding the PDF engine at start-up: the library is looked for in the
// application's folders, copied once per version into the user's data
// folder, and bound from the copy (or, failing that, from where it was
// found). The bound engine goes into the AppState; when none can be bound,
// the reasons are kept for the commands and one line goes to standard error.
//
// The folders come from the program (the shell tells them); every file
// operation and the loader go through EngineSetupPorts, so the whole setup
// runs in tests without a window or a real library.
//
// Runs once, on the thread that starts the program, before any command is
// dispatched.
#pragma once

#include <cstdio>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vq/commands/app_state.h"
#include "vq/pdf/engine.h"

#ifndef VQ_VERSION
#error "VQ_VERSION is set by the build"
#endif

namespace vq::commands {

// The application's version, set by the build; it names the copy's folder.
inline constexpr std::string_view kVersion = VQ_VERSION;
inline constexpr std::string_view kEngineLibrary = "libpdfium.so";
// The name the copy is written under before it is renamed into place.
inline constexpr std::string_view kEngineCopyTemporary = "copie.tmp";
inline constexpr std::string_view kEngineNotFound = "bibliothèque introuvable dans l'application";

struct EngineSetupFolders {
  std::optional<std::filesystem::path> resources;   // the application's resource folder
  std::optional<std::filesystem::path> executable;  // the running program, as the system tells it
  std::optional<std::filesystem::path> data;        // the application's data folder
};

// What the setup does to files, and the loader.
class EngineSetupPorts {
 public:
  EngineSetupPorts() = default;
  EngineSetupPorts(const EngineSetupPorts&) = delete;
  EngineSetupPorts& operator=(const EngineSetupPorts&) = delete;
  virtual ~EngineSetupPorts();

  // Whether the file's metadata can be read (it exists).
  [[nodiscard]] virtual bool exists(const std::filesystem::path& file) = 0;
  // The path with its symbolic links resolved; nothing when it cannot be.
  [[nodiscard]] virtual std::optional<std::filesystem::path> canonical(const std::filesystem::path& path) = 0;
  // Whether both files can be read and hold the same bytes.
  [[nodiscard]] virtual bool same_bytes(const std::filesystem::path& a, const std::filesystem::path& b) = 0;
  // The folder with its missing parents; false when it cannot be made.
  [[nodiscard]] virtual bool create_folders(const std::filesystem::path& folder) = 0;
  // `to` becomes a copy of `from`, replacing what held the name.
  [[nodiscard]] virtual bool copy_file(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  // `from` takes the name `to`, replacing what held it.
  [[nodiscard]] virtual bool rename_file(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  // Binds folder/libpdfium.so; the engine stays with the ports.
  [[nodiscard]] virtual std::expected<void, std::string> load_engine(const std::filesystem::path& folder) = 0;
  // The engine of the last successful load_engine, null before.
  [[nodiscard]] virtual pdf::PdfEngine* bound_engine() = 0;
  // One line for standard error, its line feed included.
  virtual void write_error_line(std::string_view line) = 0;
};

// The folders that may hold the library, in the order they are tried:
// resources/pdfium, then for the executable's canonical path and for the
// path as told, its folder joined with ../lib/velmorandique/pdfium and with
// pdfium. Duplicates stay.
[[nodiscard]] std::vector<std::filesystem::path> engine_candidates(const EngineSetupFolders& folders,
                                                                   EngineSetupPorts& ports);

struct EngineSetupResult {
  std::optional<std::filesystem::path> bound;  // the folder whose library was bound
  std::vector<std::string> failures;           // "folder : reason", one per failed attempt
};

// Tries each candidate that holds the library: first its copy in the data
// folder (copied again unless its bytes equal the found library's), then the
// library where it was found. Stops at the first binding.
[[nodiscard]] EngineSetupResult bind_engine(const EngineSetupFolders& folders, EngineSetupPorts& ports);

// The whole start-up step: binds, then installs the engine into `state`, or
// keeps the joined reasons as its engine error and writes
// "PDFium : <reasons>" to standard error.
void setup_app(AppState& state, const EngineSetupFolders& folders, EngineSetupPorts& ports);

// The real files, the real loader and standard error.
class SystemEngineSetup : public EngineSetupPorts {
 public:
  [[nodiscard]] bool exists(const std::filesystem::path& file) override;
  [[nodiscard]] std::optional<std::filesystem::path> canonical(const std::filesystem::path& path) override;
  [[nodiscard]] bool same_bytes(const std::filesystem::path& a, const std::filesystem::path& b) override;
  [[nodiscard]] bool create_folders(const std::filesystem::path& folder) override;
  [[nodiscard]] bool copy_file(const std::filesystem::path& from, const std::filesystem::path& to) override;
  [[nodiscard]] bool rename_file(const std::filesystem::path& from, const std::filesystem::path& to) override;
  [[nodiscard]] std::expected<void, std::string> load_engine(const std::filesystem::path& folder) override;
  [[nodiscard]] pdf::PdfEngine* bound_engine() override { return engine_ ? &*engine_ : nullptr; }
  void write_error_line(std::string_view line) override;

 private:
  std::optional<pdf::PdfEngine> engine_;
};

}  // namespace vq::commands
