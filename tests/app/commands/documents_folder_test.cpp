// Where the sample's output is proposed: the documents folder the desktop
// names, "Documents" in the home folder, or the home folder itself when
// that folder is missing — never a folder that does not exist.
#include <gtest/gtest.h>

#include "command_harness.h"
#include "documents_folder.h"
#include "vq/test/files.h"
#include "vq/test/temporary_folder.h"

namespace vq::commands::test {
namespace {

namespace fs = std::filesystem;

TEST(DocumentsFolder, ReadFromUserDirs) {
  const fs::path home = "/home/camille";
  // Each row gives the file's text and the folder expected, empty when no line can be used.
  // fs::path treats a trailing slash as a difference, so the row for "$HOME/" also requires the
  // slash to be dropped.
  const struct {
    const char* why;
    std::string text;
    std::optional<fs::path> folder;
  } cases[] = {
      {"as xdg-user-dirs writes it", "# comment\nXDG_DESKTOP_DIR=\"$HOME/Bureau\"\nXDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n",
       home / "Documents"},
      {"a translated name with an escaped quote", "XDG_DOCUMENTS_DIR=\"$HOME/Mes \\\"papiers\\\"\"\n",
       home / "Mes \"papiers\""},
      {"an absolute path, blanks around the line", "  XDG_DOCUMENTS_DIR=\"/data/docs\"  \n", fs::path("/data/docs")},
      {"the home itself: the folder is switched off", "XDG_DOCUMENTS_DIR=\"$HOME/\"\n", home},
      {"the last assignment wins", "XDG_DOCUMENTS_DIR=\"$HOME/A\"\nXDG_DOCUMENTS_DIR=\"$HOME/B\"\n", home / "B"},
      {"commented out", "#XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n", std::nullopt},
      {"neither $HOME nor absolute", "XDG_DOCUMENTS_DIR=\"Documents\"\n", std::nullopt},
      {"unquoted, never run as shell", "XDG_DOCUMENTS_DIR=$(touch /tmp/x)\n", std::nullopt},
      {"another variable", "XDG_DOCUMENTS_DIRX=\"$HOME/X\"\n", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(xdg_documents_dir(c.text, home), c.folder) << c.why;
}

// Asks for the default name afresh on each call and keeps only its folder, so a change made on
// disk between two calls shows at once.
std::string proposed_folder(Harness& h) {
  return fs::path(h.ok("nom_par_defaut", R"({"mode":"masquer"})").get<std::string>()).parent_path().string();
}

TEST(DocumentsFolder, TheSampleIsProposedInAFolderThatExists) {
  vq::test::TemporaryFolder folder;
  const fs::path home = folder / "maison";
  fs::create_directories(home / ".config");
  Harness h;
  // Tells the harness where to find the sample that ouvrir_exemple opens.
  h.ports.resources = VQ_RESOURCES_DIR;
  h.ports.home = home;
  ASSERT_TRUE(h.call("ouvrir_exemple"));

  EXPECT_EQ(proposed_folder(h), home.string()) << "no Documents folder: the home folder";
  fs::create_directory(home / "Documents");
  EXPECT_EQ(proposed_folder(h), (home / "Documents").string());
  // Documents exists at this point, yet the answer goes back to the home folder: a folder that is
  // named but missing is not replaced by the default one.
  vq::test::write_file(home / ".config" / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papiers\"\n");
  EXPECT_EQ(proposed_folder(h), home.string()) << "the named folder is missing";
  fs::create_directory(home / "Papiers");
  EXPECT_EQ(proposed_folder(h), (home / "Papiers").string());
  // The proposed path can be exported to as it stands.
  const std::string proposed = h.ok("nom_par_defaut", R"({"mode":"masquer"})");
  // With no ids nothing is masked, but the file must still be written, which proves that the
  // proposed folder can be used.
  EXPECT_TRUE(h.call("exporter", "{\"ids\":[],\"mode\":\"masquer\",\"destination\":" + js(proposed) + "}"));

  // Until now user-dirs.dirs was read from .config in the home folder. With another configuration
  // folder it is no longer seen, so Papiers gives way to Documents although both exist.
  h.ports.config = folder / "ailleurs";
  EXPECT_EQ(proposed_folder(h), (home / "Documents").string()) << "another configuration folder without the file";
}

}  // namespace
}  // namespace vq::commands::test
