/*
 * Pins down how a batch is gathered: which names are accepted, what a folder walk yields and how
 * paths are sorted. The name test looks at the path alone, while the walk also asks a FolderEnv
 * what the folder lists and what an entry is, so no real folder is needed. A successful walk is
 * set up by fill_folder and run by walk_all, which opens a walker, drains it and gives it up.
 * Sorting is tested apart, because a walk keeps the listing's order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folder_env.h"
#include "vq/pipeline/batch.h"

namespace vq::pipeline {
namespace {

using test::FolderEnv;

// The extension is what follows the last dot of the final component, compared without case.
// "/d/.pdf" and "/d/x.pdf/.." therefore have none, and "/d/rapport.pdf.zip" counts as zip.
TEST(IsBatchFile, AcceptsTheBatchExtensionsInAnyCase) {
  struct Case {
    const char* why;
    const char* path;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"PDF", "/d/rapport.pdf", true},
      {"upper case", "/d/PHOTO.JPG", true},
      {"mixed case, four letters", "/d/scan.Tiff", true},
      {"Office package with macros", "/d/budget.xlsm", true},
      {"word processing to convert", "/d/lettre.odt", true},
      {"WebP image", "/d/photo.webp", true},
      {"Markdown", "/d/notes.md", true},
      {"non-ASCII stem", "/d/Été.pdf", true},
      {"HEIC photos are refused on opening", "/d/photo.HEIC", false},
      {"read as text when opened, not batched", "/d/page.htm", false},
      {"JSON is not batched", "/d/data.json", false},
      {"a bundle", "/d/lettre.rtfd", false},
      {"a web archive", "/d/archive.webarchive", false},
      {"the leading dot is no extension", "/d/.pdf", false},
      {"no extension", "/d/pdf", false},
      {"final ..", "/d/x.pdf/..", false},
      {"ill-formed UTF-8 extension", "/d/x.pd\xFF", false},
      {"only the last extension counts", "/d/rapport.pdf.zip", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_batch_file(c.path), c.accepted) << c.why << ": " << c.path;
}

std::vector<std::string> walk_all(FolderEnv& env, const std::string& folder) {
  auto walker = walk_batch_folder(folder, env);
  // A gtest ASSERT returns void, so this function can only EXPECT; the test is marked failed and
  // the caller gets an empty list.
  EXPECT_TRUE(walker) << (walker ? "" : walker.error());
  std::vector<std::string> paths;
  if (!walker) return paths;
  while (auto path = walker->next()) paths.push_back(path->native());
  // The walker is moved from here and must not be used again; the paths were already copied out as
  // strings.
  drop_batch_walker(std::move(*walker));
  return paths;
}

// Each entry with what the folder holds under it; the listing keeps this order.
void fill_folder(FolderEnv& env, const std::vector<std::pair<std::string, std::optional<FileType>>>& entries) {
  std::vector<std::filesystem::path>& names = env.folders["/lot"];
  for (const auto& [name, type] : entries) {
    names.emplace_back(name);
    // Without a type the name is still listed, but file_type fails for it, as it would for a
    // dangling link.
    if (type) env.types["/lot/" + name] = *type;
  }
}

TEST(WalkBatchFolder, LeavesOutHiddenLockOutputAndOtherFiles) {
  FolderEnv env;
  fill_folder(env, {
      {"rapport.pdf", FileType::Regular},
      {"rapport-masque.pdf", FileType::Regular},
      {"rapport-masque 2.pdf", FileType::Regular},
      {".brouillon.pdf", FileType::Regular},
      {"~$contrat.docx", FileType::Regular},
      {"photo.HEIC", FileType::Regular},
      {"notes.md", FileType::Regular},
      {"annexes", FileType::Directory},
  });
  EXPECT_EQ(walk_all(env, "/lot"), (std::vector<std::string>{"/lot/rapport.pdf", "/lot/notes.md"}));
}

// Trailing digits and blanks are dropped from the stem, then its end is compared with "-masque" or
// "-pseudonymise". "rapport-masque 2 3" comes down to "rapport-masque" and is left out;
// "facture-2024" comes down to "facture-" and "2024 12" to nothing, so both are yielded.
TEST(WalkBatchFolder, OutputWordsAreMatchedExactlyAfterTrailingDigits) {
  struct Case {
    const char* why;
    const char* name;
    bool yielded;
  };
  const std::vector<Case> cases = {
      {"digits passed over, 'facture-' is no output word", "facture-2024.pdf", true},
      {"case differs from the output word", "Rapport-Masque.pdf", true},
      {"the word alone, without its hyphen", "masque.pdf", true},
      {"a stem of digits and blanks only", "2024 12.pdf", true},
      {"the word inside the stem", "rapport-masque-final.pdf", true},
      {"pseudonymised output with a number", "contrat-pseudonymise 3.docx", false},
      {"number glued to the word", "rapport-masque2.pdf", false},
      {"several numbers", "rapport-masque 2 3.pdf", false},
      {"output with a double extension", "archive.2024-masque.xlsx", false},
      {"a folder named like a document", "annexes.pdf", false},
      {"a symbolic link to a regular file", "lien.pdf", true},
      {"a dangling symbolic link", "casse.pdf", false},
  };
  for (const Case& c : cases) {
    // The table has no column for the type, so these two names choose theirs here: renaming either
    // case means changing its comparison too. The link "lien.pdf" stays Regular because FolderEnv
    // holds types with links already followed.
    std::optional<FileType> type = FileType::Regular;
    if (std::string(c.name) == "annexes.pdf") type = FileType::Directory;
    if (std::string(c.name) == "casse.pdf") type = std::nullopt;
    FolderEnv env;
    fill_folder(env, {{c.name, type}});
    EXPECT_EQ(walk_all(env, "/lot").size(), c.yielded ? 1u : 0u) << c.why << ": " << c.name;
  }
}

TEST(WalkBatchFolder, KeepsTheSystemsListingOrder) {
  FolderEnv env;
  fill_folder(env, {{"b.pdf", FileType::Regular}, {"a.pdf", FileType::Regular}, {"c.txt", FileType::Regular}});
  EXPECT_EQ(walk_all(env, "/lot"), (std::vector<std::string>{"/lot/b.pdf", "/lot/a.pdf", "/lot/c.txt"}));
}

TEST(WalkBatchFolder, AnUnlistableFolderGivesTheSystemsReason) {
  FolderEnv env;
  auto walker = walk_batch_folder("/absent", env);
  ASSERT_FALSE(walker);
  EXPECT_EQ(walker.error(), "No such file or directory");
}

// In "/a/b/c" against "/a/b-c" the second components are "b" and "b-c", and the prefix comes
// first. Plain string order would reverse them, '-' being 0x2D and '/' 0x2F.
TEST(SortPathsByComponents, OrdersComponentByComponent) {
  struct Case {
    const char* why;
    std::vector<std::string> input;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"byte order of the component after /a",
       {"/a/b.pdf", "/a/B.pdf", "/a/a/c.pdf"},
       {"/a/B.pdf", "/a/a/c.pdf", "/a/b.pdf"}},
      {"a path that is a prefix comes first", {"/a/b/c.pdf", "/a/b"}, {"/a/b", "/a/b/c.pdf"}},
      {"a component that is a prefix comes first", {"/a/rapport2.pdf", "/a/rapport.pdf", "/a/rapport"},
       {"/a/rapport", "/a/rapport.pdf", "/a/rapport2.pdf"}},
      {"components compared whole, although '-' sorts before '/' as bytes",
       {"/a/b/c", "/a/b-c"}, {"/a/b/c", "/a/b-c"}},
      {"a root before a name", {"b/x.pdf", "/z/x.pdf"}, {"/z/x.pdf", "b/x.pdf"}},
      {"bytes above ASCII after ASCII", {"/d/été.pdf", "/d/zz.pdf"}, {"/d/zz.pdf", "/d/été.pdf"}},
      {"equal components keep their order", {"/a//b.pdf", "/a/b.pdf", "/a/./b.pdf"},
       {"/a//b.pdf", "/a/b.pdf", "/a/./b.pdf"}},
  };
  for (const Case& c : cases) {
    std::vector<std::filesystem::path> paths(c.input.begin(), c.input.end());
    sort_paths_by_components(paths);
    // Compared as strings, since std::filesystem::path finds "/a//b.pdf" and "/a/b.pdf" equal and
    // would hide a swap of the two. The last case needs the sort to be stable.
    std::vector<std::string> sorted;
    for (const auto& path : paths) sorted.push_back(path.native());
    EXPECT_EQ(sorted, c.expected) << c.why;
  }
}

}  // namespace
}  // namespace vq::pipeline
