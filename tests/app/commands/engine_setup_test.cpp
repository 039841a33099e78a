// The start-up's engine setup over an in-memory file system and a loader
// that binds a library only when its bytes read "good".
#include "vq/commands/engine_setup.h"

#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "command_harness.h"
#include "test_support.h"
#include "vq/test/files.h"
#include "vq/test/temporary_folder.h"

namespace vq::commands {
namespace {

namespace fs = std::filesystem;

// Files are strings under normalised paths, and the contents decide whether the loader succeeds.
// The maps and flags set a case up; loads, copies and error_output record what the setup did with
// it.
class MemoryPorts : public EngineSetupPorts {
 public:
  bool exists(const fs::path& file) override { return files.contains(key(file)); }
  // Only a path listed word for word is redirected, not paths below it. Any other path resolves to
  // its normalised form.
  std::optional<fs::path> canonical(const fs::path& path) override {
    if (const auto link = links.find(key(path)); link != links.end()) return link->second;
    return key(path);
  }
  // A missing file equals nothing, so an absent copy counts as out of date.
  bool same_bytes(const fs::path& a, const fs::path& b) override {
    return exists(a) && exists(b) && files[key(a)] == files[key(b)];
  }
  // Creates nothing, since files need no folder here. Only the exact folder listed is refused, not
  // the folders inside it.
  bool create_folders(const fs::path& folder) override { return !unwritable.contains(key(folder)); }
  // Only copies that succeed are counted, so a refused write leaves the count at 0.
  bool copy_file(const fs::path& from, const fs::path& to) override {
    if (unwritable.contains(key(to.parent_path())) || !exists(from)) return false;
    files[key(to)] = files[key(from)];
    ++copies;
    return true;
  }
  // Replaces an existing target, as a rename on disk does. On failure the source stays, which
  // leaves copie.tmp behind for the case that needs it.
  bool rename_file(const fs::path& from, const fs::path& to) override {
    if (rename_fails || !exists(from)) return false;
    files[key(to)] = files[key(from)];
    files.erase(key(from));
    return true;
  }
  std::expected<void, std::string> load_engine(const fs::path& folder) override {
    // Recorded before the outcome is known, so the list holds failed attempts too, in the order
    // they were made.
    loads.push_back(key(folder));
    const auto library = files.find(key(folder / kEngineLibrary));
    if (library == files.end()) return std::unexpected(std::string("Chargement de PDFium impossible : absente"));
    // Bytes other than "good" become the text of the error, so a case can recognise its own
    // failure in the message.
    if (library->second != "good") {
      return std::unexpected("Chargement de PDFium impossible : " + library->second);
    }
    bound = true;
    return {};
  }
  pdf::PdfEngine* bound_engine() override { return bound ? &pdf::test::engine() : nullptr; }
  void write_error_line(std::string_view line) override { error_output += line; }

  // Folding ".." and "." gives two spellings of one path the same entry.
  static std::string key(const fs::path& path) { return path.lexically_normal().string(); }

  std::map<std::string, std::string> files;
  std::map<std::string, std::string> links;  // path as told → canonical
  std::set<std::string> unwritable;
  bool rename_fails = false;
  std::vector<std::string> loads;
  int copies = 0;
  std::string error_output;
  bool bound = false;
};

// The second value is the program's path, not its folder: the candidates are worked out from the
// folder that holds it.
const EngineSetupFolders kFolders{"/app/res", "/app/bin/velmorandique", "/home/u/.local/share/velmorandique"};
const std::string kCopyFolder = "/home/u/.local/share/velmorandique/pdfium/" + std::string(kVersion);
const std::string kShipped = "/app/res/pdfium";

// The first fields are the starting state and the rest is the expected outcome. An empty error
// means that the setup must succeed in silence.
struct SetupCase {
  const char* why;
  std::map<std::string, std::string> files;
  std::map<std::string, std::string> links;
  std::set<std::string> unwritable;
  bool rename_fails;
  std::optional<std::string> bound;  // the folder bound, or none
  std::vector<std::string> loads;    // the folders tried, in order
  int copies;
  std::string error;  // the kept reason and the text after "PDFium : "
};

// For each library found, the setup refreshes the copy if its bytes differ, tries the copy, and
// then tries the library where it was found. The first success ends the search.
TEST(EngineSetup, TriesTheCopyThenTheShippedLibrary) {
  const std::string copy = kCopyFolder + "/libpdfium.so";
  const std::string tmp = kCopyFolder + "/copie.tmp";
  // In the last case the link makes /real/pdfium come before /app/bin/pdfium. The first "bad"
  // library is copied, then fails from the copy and from its own folder. The second has the same
  // bytes, so nothing is copied again, but the copy is tried once more. That makes four loads, one
  // copy and four reasons joined by " ; ".
  const SetupCase cases[] = {
      {"no folder holds the library", {}, {}, {}, false, std::nullopt, {}, 0,
       "bibliothèque introuvable dans l'application"},
      {"first start: copied, then bound from the copy", {{kShipped + "/libpdfium.so", "good"}}, {}, {}, false,
       kCopyFolder, {kCopyFolder}, 1, ""},
      {"unwritable data folder: the found library is bound silently", {{kShipped + "/libpdfium.so", "good"}}, {},
       {kCopyFolder}, false, kShipped, {kShipped}, 0, ""},
      {"a current copy is not copied again", {{kShipped + "/libpdfium.so", "good"}, {copy, "good"}}, {}, {}, false,
       kCopyFolder, {kCopyFolder}, 0, ""},
      {"a copy of the same size with other bytes is replaced",
       {{kShipped + "/libpdfium.so", "good"}, {copy, "evil"}}, {}, {}, false, kCopyFolder, {kCopyFolder}, 1, ""},
      {"a left-over copie.tmp is never bound, even when the rename fails",
       {{kShipped + "/libpdfium.so", "good"}, {tmp, "good"}}, {}, {}, true, kShipped, {kShipped}, 1, ""},
      {"both attempts fail, then the same file by another path fails twice",
       {{"/real/pdfium/libpdfium.so", "bad"}, {"/app/bin/pdfium/libpdfium.so", "bad"}},
       {{"/app/bin/velmorandique", "/real/velmorandique"}}, {}, false, std::nullopt,
       {kCopyFolder, "/real/pdfium", kCopyFolder, "/app/bin/pdfium"}, 1,
       kCopyFolder + " : Chargement de PDFium impossible : bad ; /real/pdfium : Chargement de PDFium impossible : bad ; " +
           kCopyFolder + " : Chargement de PDFium impossible : bad ; /app/bin/pdfium : Chargement de PDFium impossible : bad"},
  };
  for (const SetupCase& c : cases) {
    SCOPED_TRACE(c.why);
    // New ports and a new state for every case, so no bound engine or copied file carries over.
    MemoryPorts ports;
    ports.files = c.files;
    ports.links = c.links;
    ports.unwritable = c.unwritable;
    ports.rename_fails = c.rename_fails;
    AppState state;
    setup_app(state, kFolders, ports);
    EXPECT_EQ(ports.loads, c.loads);
    EXPECT_EQ(ports.copies, c.copies);
    EXPECT_EQ(*state.pdfium_error.lock(), c.error);
    // The reason kept in the state is also written as one line with its prefix, and nothing is
    // written on success.
    EXPECT_EQ(ports.error_output, c.error.empty() ? "" : "PDFium : " + c.error + "\n");
    EXPECT_EQ(*state.pdfium.lock() != nullptr, c.bound.has_value());
    if (c.bound) {
      // The search stops at the first success, so the folder bound is the last one tried.
      EXPECT_EQ(ports.loads.back(), *c.bound);
    }
    if (c.bound == kCopyFolder) {
      EXPECT_EQ(ports.files[copy], "good") << "the copy holds the shipped bytes";
    }
  }
}

// After the resources come two places beside the resolved program path, then the same two beside
// the path as given. Without a link they coincide, and they stay in the list twice. They are
// compared as written, with ".." kept.
TEST(EngineSetup, CandidatesKeepDuplicatesWhenThePathIsAlreadyCanonical) {
  MemoryPorts ports;
  const std::vector<fs::path> expected{"/app/res/pdfium", "/app/bin/../lib/velmorandique/pdfium", "/app/bin/pdfium",
                                       "/app/bin/../lib/velmorandique/pdfium", "/app/bin/pdfium"};
  EXPECT_EQ(engine_candidates(kFolders, ports), expected);
  EXPECT_TRUE(engine_candidates({std::nullopt, "velmorandique", std::nullopt}, ports).empty())
      << "a path without a folder adds nothing";
}

TEST(EngineSetup, WithoutALibraryTheCommandsAnswerWhy) {
  test::Harness harness(test::Engine::none);
  MemoryPorts ports;
  setup_app(harness.state, kFolders, ports);
  // The path does not exist either, but the answer is about the engine.
  const Answer answer = harness.send("ouvrir_document", R"({"path":"/nowhere/a.pdf"})").get();
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "PDFium n'a pas pu être chargé.\n\nDétail : bibliothèque introuvable dans l'application");
}

// The system's files: the byte comparison, the copy and the rename on disk.
class DiskPorts : public SystemEngineSetup {
 public:
  // Answers success without loading anything. The other operations are inherited, so comparing,
  // copying and renaming act on real files.
  std::expected<void, std::string> load_engine(const fs::path& folder) override {
    loads.push_back(folder);
    return {};
  }
  pdf::PdfEngine* bound_engine() override { return &pdf::test::engine(); }
  std::vector<fs::path> loads;
};

TEST(EngineSetup, OnDiskACopyOfTheSameSizeWithOtherBytesIsReplaced) {
  vq::test::TemporaryFolder folder;
  fs::create_directories(folder / "res/pdfium");
  vq::test::write_file(folder / "res/pdfium/libpdfium.so", "shipped library");
  const fs::path copy_folder = folder / "data/pdfium" / kVersion;
  fs::create_directories(copy_folder);
  // Both texts are 15 bytes long, so comparing sizes would take the altered copy for a current
  // one.
  vq::test::write_file(copy_folder / "libpdfium.so", "altered library");
  // A remnant of an interrupted copy. It must neither block the new copy nor remain afterwards.
  vq::test::write_file(copy_folder / "copie.tmp", "half");

  DiskPorts ports;
  // Without a program path, the resources folder is the only place searched.
  const EngineSetupResult result = bind_engine({folder / "res", std::nullopt, folder / "data"}, ports);
  ASSERT_TRUE(result.bound);
  EXPECT_EQ(*result.bound, copy_folder);
  EXPECT_EQ(vq::test::read_file(copy_folder / "libpdfium.so"), "shipped library");
  EXPECT_FALSE(fs::exists(copy_folder / "copie.tmp"));
  EXPECT_TRUE(ports.same_bytes(folder / "res/pdfium/libpdfium.so", copy_folder / "libpdfium.so"));
}

}  // namespace
}  // namespace vq::commands
