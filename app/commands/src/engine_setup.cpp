/*
 * Finds a folder from which the PDF engine loads and hands that engine to the application state,
 * or records why none did. Candidate folders are tried in order and the first successful load ends
 * the search. When a data folder is given, a copy of the library kept there is tried before the
 * candidate it came from. Every file operation and load goes through the ports, which
 * `SystemEngineSetup` carries out on the real file system, turning errors into plain results so
 * that the search can go on.
 */
#include "vq/commands/engine_setup.h"

#include <array>
#include <fstream>
#include <system_error>

namespace vq::commands {
namespace fs = std::filesystem;

EngineSetupPorts::~EngineSetupPorts() = default;

std::vector<fs::path> engine_candidates(const EngineSetupFolders& folders, EngineSetupPorts& ports) {
  std::vector<fs::path> candidates;
  if (folders.resources) candidates.push_back(*folders.resources / "pdfium");
  // For a program at /opt/app/bin/x this adds /opt/app/bin/../lib/velmorandique/pdfium, then
  // /opt/app/bin/pdfium. A bare program name has no parent folder and adds nothing.
  const auto add_beside = [&](const fs::path& program) {
    if (!program.has_parent_path()) return;
    const fs::path folder = program.parent_path();
    candidates.push_back(folder / ".." / "lib" / "velmorandique" / "pdfium");
    candidates.push_back(folder / "pdfium");
  };
  if (folders.executable) {
    // Resolving links first finds the folders beside the real program when it was started through
    // a link. The path as given comes second; when both are the same, the same folders are listed
    // twice.
    if (const auto canonical = ports.canonical(*folders.executable)) add_beside(*canonical);
    add_beside(*folders.executable);
  }
  return candidates;
}

EngineSetupResult bind_engine(const EngineSetupFolders& folders, EngineSetupPorts& ports) {
  EngineSetupResult result;
  const auto attempt = [&](const fs::path& folder) {
    auto loaded = ports.load_engine(folder);
    if (loaded) {
      result.bound = folder;
      return true;
    }
    result.failures.push_back(folder.string() + " : " + loaded.error());
    return false;
  };
  for (const fs::path& candidate : engine_candidates(folders, ports)) {
    const fs::path found = candidate / kEngineLibrary;
    if (!ports.exists(found)) continue;
    if (folders.data) {
      const fs::path copy_folder = *folders.data / "pdfium" / kVersion;
      const fs::path copy = copy_folder / kEngineLibrary;
      const fs::path temporary = copy_folder / kEngineCopyTemporary;
      // The data folder is the user's to write: a copy is trusted only when
      // it holds the shipped bytes, whatever its size says.
      const bool current = ports.same_bytes(found, copy);
      // A current copy skips all writing. Otherwise the bytes go under a temporary name in the
      // same folder and are renamed only once complete, so a copy cut short does not take the name
      // that gets loaded.
      const bool copied = current || (ports.create_folders(copy_folder) && ports.copy_file(found, temporary) &&
                                      ports.rename_file(temporary, copy));
      // A copy that could not be made, or does not load, is not the end: the candidate folder
      // itself is tried next. Only load attempts add to `failures`, not a failed copy.
      if (copied && attempt(copy_folder)) return result;
    }
    if (attempt(candidate)) return result;
  }
  return result;
}

void setup_app(AppState& state, const EngineSetupFolders& folders, EngineSetupPorts& ports) {
  EngineSetupResult result = bind_engine(folders, ports);
  if (result.bound) {
    if (pdf::PdfEngine* engine = ports.bound_engine()) {
      install_engine(state, *engine);
      return;
    }
  }
  std::string reason;
  // With no load attempted, as when no candidate holds the library, the list is empty and one
  // general reason stands in for it.
  if (result.failures.empty()) result.failures.emplace_back(kEngineNotFound);
  for (const std::string& failure : result.failures) {
    if (!reason.empty()) reason += " ; ";
    reason += failure;
  }
  // Written before `reason` is moved into the state on the next step.
  ports.write_error_line("PDFium : " + reason + "\n");
  record_engine_failure(state, std::move(reason));
}

bool SystemEngineSetup::exists(const fs::path& file) {
  // An error while asking counts as absence, so an unreadable candidate is skipped instead of
  // throwing.
  std::error_code error;
  const fs::file_status status = fs::status(file, error);
  return !error && fs::exists(status);
}

std::optional<fs::path> SystemEngineSetup::canonical(const fs::path& path) {
  std::error_code error;
  fs::path resolved = fs::canonical(path, error);
  if (error) return std::nullopt;
  return resolved;
}

bool SystemEngineSetup::same_bytes(const fs::path& a, const fs::path& b) {
  std::error_code error;
  const auto size_a = fs::file_size(a, error);
  if (error) return false;
  const auto size_b = fs::file_size(b, error);
  if (error || size_a != size_b) return false;
  std::ifstream in_a(a, std::ios::binary);
  std::ifstream in_b(b, std::ios::binary);
  if (!in_a || !in_b) return false;
  std::array<char, 1 << 16> chunk_a{};
  std::array<char, 1 << 16> chunk_b{};
  for (;;) {
    in_a.read(chunk_a.data(), chunk_a.size());
    in_b.read(chunk_b.data(), chunk_b.size());
    const std::streamsize got = in_a.gcount();
    if (got != in_b.gcount()) return false;
    if (!std::equal(chunk_a.begin(), chunk_a.begin() + got, chunk_b.begin())) return false;
    // A short read ends the comparison, and only the end of both files makes it a match; a read
    // error gives false. Two files of 70000 bytes take a round of 65536 and one of 4464. At
    // exactly 65536 bytes a second round reads nothing and ends here.
    if (got < static_cast<std::streamsize>(chunk_a.size())) return in_a.eof() && in_b.eof();
  }
}

bool SystemEngineSetup::create_folders(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  // The result of `create_directories` is ignored because it is false when the folder already
  // exists; what counts is that a folder is there afterwards.
  return !error && fs::is_directory(folder, error);
}

bool SystemEngineSetup::copy_file(const fs::path& from, const fs::path& to) {
  std::error_code error;
  // Overwriting lets a temporary file left by an earlier run be replaced.
  return fs::copy_file(from, to, fs::copy_options::overwrite_existing, error) && !error;
}

bool SystemEngineSetup::rename_file(const fs::path& from, const fs::path& to) {
  std::error_code error;
  fs::rename(from, to, error);
  return !error;
}

std::expected<void, std::string> SystemEngineSetup::load_engine(const fs::path& folder) {
  auto loaded = pdf::load_pdf_engine(folder);
  if (!loaded) return std::unexpected(loaded.error());
  // Reached only after a successful load, so a failed attempt leaves `engine_` as it was.
  engine_.emplace(std::move(*loaded));
  return {};
}

void SystemEngineSetup::write_error_line(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace vq::commands
