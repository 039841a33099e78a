// The check an operation makes before it writes anything: no destination may
// be a file it reads or another of its destinations, however the two paths
// are spelt (links, hard links, "..", names not created yet).
#include <gtest/gtest.h>

#include <string>

#include "vq/pipeline/env.h"
#include "vq/test/files.h"
#include "vq/test/temporary_folder.h"

namespace vq::pipeline {
namespace {

namespace fs = std::filesystem;

// Each label is a noun phrase that goes into the refusal as it is, except that the destination's
// label opens the sentence and gets a capital: "la sortie" becomes "La sortie ne peut pas être…".
constexpr std::string_view kSource = "le fichier d'origine";
constexpr std::string_view kTable = "la table de correspondance";
constexpr std::string_view kOutput = "la sortie";

TEST(FileClashes, ADestinationIsComparedByFileNotBySpelling) {
  vq::test::TemporaryFolder folder;
  const fs::path base = folder.path();
  vq::test::write_file(base / "acte.pdf", "%PDF");
  vq::test::write_file(base / "table.json", "{}");
  fs::create_directory(base / "sous");
  // A hard link has a name of its own and no target to follow, so only the identity of the file on
  // disk can show that "dur.pdf" is "acte.pdf".
  fs::create_hard_link(base / "acte.pdf", base / "dur.pdf");
  fs::create_symlink(base / "acte.pdf", base / "lien.pdf");
  // "ici" leads back to the folder that holds it, so base/ici/sortie.pdf and base/sortie.pdf name
  // one place even before the file exists.
  fs::create_directory_symlink(base, base / "ici");

  struct Case {
    const char* why;
    fs::path output;
    fs::path table;  // the second destination
    std::string error;
  };
  const std::string over_source = "La sortie ne peut pas être le fichier d'origine.";
  // The cases vary one destination at a time: where the output clashes, "t.json" is a free name,
  // and where the table clashes, the output is. "table.json" exists but is not among the files
  // read here, so writing over it is no clash.
  const Case cases[] = {
      {"the source itself", base / "acte.pdf", base / "t.json", over_source},
      {"the source through ..", base / "sous" / ".." / "acte.pdf", base / "t.json", over_source},
      {"a hard link to the source", base / "dur.pdf", base / "t.json", over_source},
      {"a link to the source", base / "lien.pdf", base / "t.json", over_source},
      {"the source through a linked folder", base / "ici" / "acte.pdf", base / "t.json", over_source},
      {"the table over the output, neither there yet", base / "sortie.pdf", base / "sous" / ".." / "sortie.pdf",
       "La table de correspondance ne peut pas être la sortie."},
      {"the table over the output through a linked folder", base / "sortie.pdf", base / "ici" / "sortie.pdf",
       "La table de correspondance ne peut pas être la sortie."},
      {"the table over the source", base / "sortie.pdf", base / "acte.pdf",
       "La table de correspondance ne peut pas être le fichier d'origine."},
      {"distinct files", base / "sortie.pdf", base / "t.json", ""},
      {"an existing output that is no other file", base / "table.json", base / "t.json", ""},
  };
  for (const Case& c : cases) {
    const OperationFile reads[] = {{base / "acte.pdf", kSource}};
    const OperationFile writes[] = {{c.output, kOutput}, {c.table, kTable}};
    auto checked = refuse_clashing_files(default_env(), reads, writes);
    // Success is turned into an empty string, so that accepted and refused cases share one
    // comparison.
    EXPECT_EQ(checked ? std::string() : checked.error(), c.error) << c.why;
  }
}

// Here the table is an input, so it moves from the writes to the reads, and the clash is with the
// second file read, not the first. The "." in the output path makes the two spellings differ.
TEST(FileClashes, ARestoreNeverWritesOverTheTableItReads) {
  vq::test::TemporaryFolder folder;
  const fs::path base = folder.path();
  vq::test::write_file(base / "acte-pseudonymise.pdf", "%PDF");
  vq::test::write_file(base / "table.json", "{}");
  const OperationFile reads[] = {{base / "acte-pseudonymise.pdf", kSource}, {base / "table.json", kTable}};
  const OperationFile writes[] = {{base / "." / "table.json", kOutput}};
  auto checked = refuse_clashing_files(default_env(), reads, writes);
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error(), "La sortie ne peut pas être la table de correspondance.");
}

}  // namespace
}  // namespace vq::pipeline
