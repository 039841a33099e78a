// The real system behind the Env's folder queries, new files and replaced
// files, in a private temporary folder: what a dangling link, a link to a
// document, a file that already exists and a missing folder do.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "vq/pipeline/batch.h"
#include "vq/pipeline/env.h"
#include "vq/pipeline/output_naming.h"
#include "vq/test/bytes.h"
#include "vq/test/files.h"
#include "vq/test/temporary_folder.h"

namespace vq::pipeline {
namespace {

using Mode = records::ExportMode;

namespace fs = std::filesystem;
using vq::test::bytes_of;
using vq::test::read_file;
using vq::test::TemporaryFolder;
using vq::test::write_file;

// Sorted because directory_iterator gives entries in an unspecified order. Hidden names are listed
// too, so a leftover temporary file shows up in the comparisons.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().native());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SystemFiles, CreateNewFileNeverReplacesAndLeavesNoTemporaryFile) {
  TemporaryFolder folder;
  const fs::path target = folder.path() / "rapport-masque.pdf";
  Env& env = default_env();

  ASSERT_TRUE(env.create_new_file(target, bytes_of("premier"), FileAccess::usual));
  EXPECT_EQ(read_file(target), "premier");

  // A taken name is reported through already_exists, apart from other failures, so that a caller
  // can try another name instead of giving up.
  auto again = env.create_new_file(target, bytes_of("second"), FileAccess::usual);
  ASSERT_FALSE(again);
  EXPECT_TRUE(again.error().already_exists);
  EXPECT_EQ(read_file(target), "premier");
  // The exact list also proves that the refused second attempt cleaned up after itself.
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"rapport-masque.pdf"});
}

// Creating through a dangling link would write wherever the link points.
TEST(SystemFiles, CreateNewFileDoesNotFollowADanglingLink) {
  TemporaryFolder folder;
  const fs::path elsewhere = folder.path() / "ailleurs.pdf";
  const fs::path link = folder.path() / "rapport-masque.pdf";
  fs::create_symlink(elsewhere, link);

  auto created = default_env().create_new_file(link, bytes_of("x"), FileAccess::usual);
  ASSERT_FALSE(created);
  EXPECT_TRUE(created.error().already_exists);
  // symlink_status looks at the entry itself and does not follow links. Plain exists() on the link
  // would answer false for a dangling one and hide the fact that the name is taken.
  EXPECT_FALSE(fs::exists(fs::symlink_status(elsewhere)));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
}

TEST(SystemFiles, ReplaceFileWritesTheWholeFileAndLeavesNoTemporaryFile) {
  TemporaryFolder folder;
  const fs::path target = folder.path() / "sortie.pdf";
  Env& env = default_env();

  // The first content is longer than the second (18 bytes against 6). Writing over the old file
  // without truncating it would leave the end of the first text behind, and the second read would
  // show it.
  ASSERT_TRUE(env.replace_file(target, bytes_of("premier, plus long"), FileAccess::usual));
  EXPECT_EQ(read_file(target), "premier, plus long");
  auto again = env.replace_file(target, bytes_of("second"), FileAccess::usual);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(read_file(target), "second");
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"sortie.pdf"});
}

// Writing through the link would overwrite whatever it points to.
TEST(SystemFiles, ReplaceFileReplacesALinkInsteadOfFollowingIt) {
  TemporaryFolder folder;
  const fs::path elsewhere = folder.path() / "original.pdf";
  const fs::path link = folder.path() / "sortie.pdf";
  write_file(elsewhere, "le document de l'utilisateur");
  fs::create_symlink(elsewhere, link);

  // The link's own directory entry is replaced by a regular file. Both sides are checked
  // afterwards: the name holds the new bytes, and the document it used to point to keeps its old
  // ones.
  auto replaced = default_env().replace_file(link, bytes_of("%PDF"), FileAccess::usual);
  ASSERT_TRUE(replaced) << replaced.error();
  EXPECT_FALSE(fs::is_symlink(fs::symlink_status(link)));
  EXPECT_EQ(read_file(link), "%PDF");
  EXPECT_EQ(read_file(elsewhere), "le document de l'utilisateur");
}

// Both failures must leave the folder as it was. The expected texts are the system's own messages,
// passed on without a prefix.
TEST(SystemFiles, ReplaceFileFailsWithoutATrace) {
  struct Case {
    const char* why;
    const char* target;  // in the test's folder, which holds a folder "dossier"
    const char* error;
  };
  const Case cases[] = {
      {"a folder holds the name", "dossier", "Is a directory"},
      {"the destination's folder is missing", "absent/sortie.pdf", "No such file or directory"},
  };
  // A new folder for each case, so that anything left by the first cannot affect the second.
  for (const Case& c : cases) {
    TemporaryFolder folder;
    fs::create_directory(folder.path() / "dossier");
    auto replaced = default_env().replace_file(folder.path() / c.target, bytes_of("x"), FileAccess::usual);
    ASSERT_FALSE(replaced) << c.why;
    EXPECT_EQ(replaced.error(), c.error) << c.why;
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"dossier"}) << c.why;
    // A move onto the name of a folder must not end up putting the file inside that folder.
    EXPECT_TRUE(fs::is_empty(folder.path() / "dossier")) << c.why;
  }
}

TEST(SystemFiles, WriteNewOutputStepsOverADanglingLink) {
  TemporaryFolder folder;
  const fs::path elsewhere = folder.path() / "ailleurs.pdf";
  fs::create_symlink(elsewhere, folder.path() / "rapport-masque.pdf");
  Env& env = default_env();

  // output_path still proposes the plain name, as it takes a dangling link for a free name. The
  // creation then finds the name taken, and write_new_output goes on to the next number, which
  // gives "rapport-masque 2.pdf". The check alone is therefore not enough: the refusal at creation
  // decides.
  EXPECT_EQ(output_path(folder.path(), "/d/rapport.pdf", Mode::mask, "pdf", env), folder.path() / "rapport-masque.pdf");
  auto written = write_new_output(folder.path(), "/d/rapport.pdf", Mode::mask, "pdf", bytes_of("%PDF"), env);
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(*written, folder.path() / "rapport-masque 2.pdf");
  EXPECT_EQ(read_file(*written), "%PDF");
  EXPECT_FALSE(fs::exists(fs::symlink_status(elsewhere)));
}

// A failure other than a taken name ends the search for a name. Trying further numbers would not
// help when the folder itself does not exist.
TEST(SystemFiles, WriteNewOutputIntoAMissingFolderFails) {
  TemporaryFolder folder;
  auto written = write_new_output(folder.path() / "absent", "/d/rapport.pdf", Mode::mask, "pdf", bytes_of("x"),
                                  default_env());
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "Écriture impossible : No such file or directory");
}

// Empty content is a valid output, so success must be judged by the returned value and not by the
// number of bytes written.
TEST(SystemFiles, AnEmptyOutputIsStillWritten) {
  TemporaryFolder folder;
  auto written = write_new_output(folder.path(), "/d/vide.txt", Mode::pseudonymise, "txt", {}, default_env());
  ASSERT_TRUE(written) << written.error();
  EXPECT_TRUE(fs::is_regular_file(*written));
  EXPECT_EQ(fs::file_size(*written), 0u);
}

// Of the seven entries in the folder, two are walked: the plain document and the link to a file.
// The others are left out for different reasons: rapport-masque.pdf carries an output's name,
// casse.pdf leads nowhere, dossier-lie.pdf leads to a folder, and sous-dossier.pdf is a folder
// despite its extension.
TEST(SystemFiles, BatchWalkFollowsLinksToFilesOnly) {
  TemporaryFolder folder;
  const fs::path lot = folder.path() / "lot";
  fs::create_directory(lot);
  fs::create_directory(folder.path() / "autre");
  write_file(folder.path() / "autre" / "cible.pdf", "%PDF");
  write_file(lot / "rapport.pdf", "%PDF");
  write_file(lot / "rapport-masque.pdf", "%PDF");
  fs::create_symlink(folder.path() / "autre" / "cible.pdf", lot / "lien.pdf");
  fs::create_symlink(folder.path() / "autre" / "absent.pdf", lot / "casse.pdf");
  fs::create_symlink(folder.path() / "autre", lot / "dossier-lie.pdf");
  fs::create_directory(lot / "sous-dossier.pdf");

  auto walker = walk_batch_folder(lot, default_env());
  ASSERT_TRUE(walker) << walker.error();
  // The walker is drained before comparing, and the names are sorted because their order depends
  // on the file system.
  std::vector<std::string> names;
  while (auto path = walker->next()) names.push_back(path->filename().native());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"lien.pdf", "rapport.pdf"}));
}

// The error appears when the walker is made, not at the first next(), so an unreadable folder
// cannot pass for an empty one.
TEST(SystemFiles, AMissingFolderCannotBeWalked) {
  TemporaryFolder folder;
  auto walker = walk_batch_folder(folder.path() / "absent", default_env());
  ASSERT_FALSE(walker);
  EXPECT_EQ(walker.error(), "No such file or directory");
}

// A table file holds the values behind the pseudonyms: only its owner may
// read it, whatever the umask lets other files be.
TEST(SystemFiles, OwnerOnlyFilesAreCreatedWithMode0600) {
  TemporaryFolder folder;
  // With a umask of 0 the system removes no permission bits, so a mode of 0600 can only come from
  // the code under test. The umask belongs to the whole process, hence its return to the old value
  // before the first ASSERT, which would leave the function early.
  const mode_t previous = umask(0);
  const fs::path created = folder.path() / "a-table.vqtable";
  const fs::path replaced = folder.path() / "b-table.csv";
  write_file(replaced, "ancienne table");
  // The old table starts open to everybody. Replacing it must not carry its mode over to the new
  // content.
  fs::permissions(replaced, fs::perms::all);
  const auto made = default_env().create_new_file(created, bytes_of("x"), FileAccess::owner_only);
  const auto put = default_env().replace_file(replaced, bytes_of("y"), FileAccess::owner_only);
  const auto usual = default_env().replace_file(folder.path() / "sortie.pdf", bytes_of("z"), FileAccess::usual);
  umask(previous);
  ASSERT_TRUE(made);
  ASSERT_TRUE(put) << put.error();
  ASSERT_TRUE(usual) << usual.error();
  const auto mode = [](const fs::path& p) { return fs::status(p).permissions() & fs::perms::mask; };
  EXPECT_EQ(mode(created), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(mode(replaced), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(read_file(replaced), "y");
  // The counterpart of the checks above: usual files are not narrowed to the owner, which shows
  // that the FileAccess argument makes the difference.
  EXPECT_NE(mode(folder.path() / "sortie.pdf"), fs::perms::owner_read | fs::perms::owner_write);
}

// The disk refusing the rest of a file (here the file-size limit, as a full
// disk would) must not leave a truncated file where the user's was.
TEST(SystemFiles, AWriteFailingPartWayLeavesTheOldFileAndNoTemporary) {
  TemporaryFolder folder;
  const fs::path target = folder.path() / "sortie.pdf";
  write_file(target, "le fichier d'avant");
  // 64 KiB against a limit of 4096 bytes: the write starts normally and fails part way, which is
  // the case to provoke.
  const std::string big(64 * 1024, 'x');

  rlimit previous{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
  // Exceeding the limit raises SIGXFSZ, which ends the process by default. Once it is ignored, the
  // write fails with EFBIG instead, and the code can report "File too large".
  const auto old_handler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = previous;
  // Lowers the soft limit and keeps the hard one, because an unprivileged process could not raise
  // a lowered hard limit again.
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const auto replaced = default_env().replace_file(target, bytes_of(big), FileAccess::usual);
  const auto created = default_env().create_new_file(folder.path() / "neuf.pdf", bytes_of(big), FileAccess::usual);
  // Restored before the assertions, since the limit would otherwise also apply to files the test
  // program writes later, and a failing ASSERT would skip the restoration.
  setrlimit(RLIMIT_FSIZE, &previous);
  signal(SIGXFSZ, old_handler);

  ASSERT_FALSE(replaced);
  EXPECT_EQ(replaced.error(), "File too large");
  ASSERT_FALSE(created);
  // The name was free, so a caller must not take this failure for a collision and try the next
  // number.
  EXPECT_FALSE(created.error().already_exists);
  EXPECT_EQ(read_file(target), "le fichier d'avant");
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"sortie.pdf"});
}

TEST(SystemFiles, RemoveFileRemovesALinkNotItsTarget) {
  TemporaryFolder folder;
  const fs::path target = folder.path() / "original.pdf";
  write_file(target, "garde");
  fs::create_symlink(target, folder.path() / "lien.pdf");
  ASSERT_TRUE(default_env().remove_file(folder.path() / "lien.pdf"));
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"original.pdf"});
  // The second removal of the same name fails: removing an absent file is reported as an error,
  // not treated as done.
  EXPECT_EQ(default_env().remove_file(folder.path() / "lien.pdf").error(), "No such file or directory");
}

// An earlier table is the only key to an earlier output: the new output's
// number moves on rather than take a name whose table exists.
TEST(SystemFiles, WriteNewOutputWithTableSkipsANumberWhoseTableIsTaken) {
  TemporaryFolder folder;
  write_file(folder.path() / "rapport-pseudonymise-table.vqtable", "ancienne table");
  // The name rapport-pseudonymise.pdf itself is free. What moves the number to 2 is the table name
  // derived from it, rapport-pseudonymise-table.vqtable, which exists. Output and table thus keep
  // the same number.
  auto written = write_new_output_with_table(folder.path(), "/d/rapport.pdf", Mode::pseudonymise, "pdf", "vqtable",
                                             bytes_of("%PDF"), default_env());
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(*written, folder.path() / "rapport-pseudonymise 2.pdf");
  EXPECT_EQ(table_path_beside(*written, "vqtable"), folder.path() / "rapport-pseudonymise 2-table.vqtable");
  EXPECT_EQ(read_file(folder.path() / "rapport-pseudonymise-table.vqtable"), "ancienne table");
}

}  // namespace
}  // namespace vq::pipeline
