/*
 * Covers the naming of outputs, from the choice of a free name to the creation of the file.
 * output_path derives a name from the source, the mode and the extension, and asks the Env which
 * names are held; write_new_output goes on to create the file and moves to the next number when
 * the name turns out to be taken. FolderEnv plays both sides: its types answer the choice, while
 * its dangling links and names taken on creation come to light only at the write. same_path is
 * tested here too, on spelling alone.
 */
#include "vq/pipeline/output_naming.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "folder_env.h"
#include "vq/pipeline/path_components.h"
#include "vq/test/bytes.h"

namespace vq::pipeline {
namespace {

using Mode = records::ExportMode;

using test::FolderEnv;

using vq::test::bytes_of;

// The paths in existing are regular files present before the call; extension is that of the output
// and may differ from the source's, as when "scan.TIF" is written as "png".
struct NamingCase {
  const char* why;
  const char* folder;
  const char* source;
  Mode mode;
  const char* extension;
  std::vector<std::string> existing;
  const char* expected;
};

// Numbering starts at 2 and takes the first free number: with "rapport-masque.pdf" and
// "rapport-masque 3.pdf" present, the answer is "rapport-masque 2.pdf". A source without a usable
// final name, such as "/" or "/d/x/..", falls back to "document".
TEST(OutputPath, NamesAfterTheSourceAndNumbersTakenNames) {
  const std::vector<NamingCase> cases = {
      {"free name", "/out", "/d/rapport.pdf", Mode::mask, "pdf", {}, "/out/rapport-masque.pdf"},
      {"first name taken", "/out", "/d/rapport.pdf", Mode::mask, "pdf", {"/out/rapport-masque.pdf"},
       "/out/rapport-masque 2.pdf"},
      {"first two taken", "/out", "/d/rapport.pdf", Mode::mask, "pdf",
       {"/out/rapport-masque.pdf", "/out/rapport-masque 2.pdf"}, "/out/rapport-masque 3.pdf"},
      {"a gap is filled, not skipped", "/out", "/d/rapport.pdf", Mode::mask, "pdf",
       {"/out/rapport-masque.pdf", "/out/rapport-masque 3.pdf"}, "/out/rapport-masque 2.pdf"},
      {"the other mode's output does not count", "/out", "/d/rapport.pdf", Mode::pseudonymise, "pdf",
       {"/out/rapport-masque.pdf"}, "/out/rapport-pseudonymise.pdf"},
      {"image written as PNG", "/out", "/d/scan.TIF", Mode::pseudonymise, "png", {}, "/out/scan-pseudonymise.png"},
      {"only the last extension goes", "/out", "/d/archive.2024.xlsx", Mode::mask, "xlsx", {},
       "/out/archive.2024-masque.xlsx"},
      {"hidden name with an extension", "/out", "/d/.profile.txt", Mode::mask, "txt", {}, "/out/.profile-masque.txt"},
      {"hidden name whose only dot opens it", "/out", "/d/.bashrc", Mode::mask, "txt", {}, "/out/.bashrc-masque.txt"},
      {"name without a dot", "/out", "/d/LISEZMOI", Mode::mask, "txt", {}, "/out/LISEZMOI-masque.txt"},
      {"trailing separator on the source", "/out", "/d/rapport.pdf/", Mode::mask, "pdf", {}, "/out/rapport-masque.pdf"},
      {"empty source", "/out", "", Mode::mask, "pdf", {}, "/out/document-masque.pdf"},
      {"root source", "/out", "/", Mode::mask, "pdf", {}, "/out/document-masque.pdf"},
      {"source ending in ..", "/out", "/d/x/..", Mode::mask, "pdf", {}, "/out/document-masque.pdf"},
      {"ill-formed UTF-8 in the name", "/out", "/d/rapp\xFFort.pdf", Mode::mask, "pdf", {},
       "/out/rapp\xEF\xBF\xBDort-masque.pdf"},
      {"the source's own folder", "/d", "/d/rapport.pdf", Mode::mask, "pdf", {"/d/rapport.pdf"},
       "/d/rapport-masque.pdf"},
  };
  for (const NamingCase& c : cases) {
    FolderEnv env;
    for (const std::string& path : c.existing) env.types[path] = FileType::Regular;
    EXPECT_EQ(output_path(c.folder, c.source, c.mode, c.extension, env).native(), c.expected)
        << c.why << ": source " << c.source;
  }
}

// The choice relies on file_type, which follows links and so fails on a dangling one. The name is
// offered although creating it would fail, which write_new_output has to handle.
TEST(OutputPath, ADanglingLinkCountsAsAbsent) {
  FolderEnv env;
  env.dangling_links.insert("/out/rapport-masque.pdf");
  EXPECT_EQ(output_path("/out", "/d/rapport.pdf", Mode::mask, "pdf", env), "/out/rapport-masque.pdf");
}

// Anything that has a type holds its name, not only regular files, so both names are passed over
// and 3 is the first free number.
TEST(OutputPath, AFolderOrSpecialFileHoldsTheName) {
  FolderEnv env;
  env.types["/out/rapport-masque.pdf"] = FileType::Directory;
  env.types["/out/rapport-masque 2.pdf"] = FileType::Other;
  EXPECT_EQ(output_path("/out", "/d/rapport.pdf", Mode::mask, "pdf", env), "/out/rapport-masque 3.pdf");
}

// Doubled separators, a trailing one and inner dots are ignored, but ".." is kept: in
// "/a/x/../b.pdf", x may be a link that leads elsewhere.
TEST(SamePath, ComparesComponentsWhenTheBytesDiffer) {
  struct Case {
    const char* why;
    const char* a;
    const char* b;
    bool same;
  };
  const std::vector<Case> cases = {
      {"identical", "/a/b.pdf", "/a/b.pdf", true},
      {"doubled separator", "/a//b.pdf", "/a/b.pdf", true},
      {"trailing separator", "/a/b.pdf/", "/a/b.pdf", true},
      {"inner dot", "/a/./b.pdf", "/a/b.pdf", true},
      {"leading dot of a relative path counts", "./b.pdf", "b.pdf", false},
      {"parent is not resolved", "/a/x/../b.pdf", "/a/b.pdf", false},
      {"case counts", "/a/B.pdf", "/a/b.pdf", false},
      {"absolute and relative differ", "/a/b.pdf", "a/b.pdf", false},
  };
  for (const Case& c : cases) EXPECT_EQ(same_path(c.a, c.b), c.same) << c.why << ": " << c.a << " vs " << c.b;
}

TEST(WriteNewOutput, CreatesTheFirstFreeName) {
  FolderEnv env;
  env.types["/out/rapport-masque.pdf"] = FileType::Regular;
  auto written = write_new_output("/out", "/d/rapport.pdf", Mode::mask, "pdf", bytes_of("%PDF"), env);
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(*written, "/out/rapport-masque 2.pdf");
  EXPECT_EQ(env.created.at("/out/rapport-masque 2.pdf"), bytes_of("%PDF"));
  EXPECT_EQ(env.created.size(), 1u);
}

// A file created by someone else after the name was chosen must survive:
// the output goes to the next number instead.
TEST(WriteNewOutput, NameTakenBetweenChoiceAndWriteIsNotOverwritten) {
  FolderEnv env;
  // Both names look free to output_path. Each creation then finds its name just taken and reports
  // already_exists, so the write goes from no number to 2, then to 3.
  env.taken_on_create = {"/out/rapport-masque.pdf", "/out/rapport-masque 2.pdf"};
  auto written = write_new_output("/out", "/d/rapport.pdf", Mode::mask, "pdf", bytes_of("x"), env);
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(*written, "/out/rapport-masque 3.pdf");
  // The other party's files are recorded in types only, so a single entry in created shows that
  // nothing was written under their names.
  EXPECT_EQ(env.created.size(), 1u);
}

// file_type goes on failing for this name after the refused creation, so choosing again from the
// types alone would give the same name each time; the retry has to move past it.
TEST(WriteNewOutput, ADanglingLinkIsLeftAndTheNextNameUsed) {
  FolderEnv env;
  env.dangling_links.insert("/out/rapport-masque.pdf");
  auto written = write_new_output("/out", "/d/rapport.pdf", Mode::mask, "pdf", bytes_of("x"), env);
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(*written, "/out/rapport-masque 2.pdf");
}

// The failure comes with already_exists false, so no other number is tried: the system's own text
// is returned after a French prefix.
TEST(WriteNewOutput, ASystemFailureIsReportedInFrench) {
  FolderEnv env;
  env.create_error = "No space left on device";
  auto written = write_new_output("/out", "/d/rapport.pdf", Mode::pseudonymise, "pdf", bytes_of("x"), env);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "Écriture impossible : No space left on device");
}

}  // namespace
}  // namespace vq::pipeline
