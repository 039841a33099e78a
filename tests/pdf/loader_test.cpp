// Loading the engine. Bindings cannot be undone within a process, so each
// case runs in a fresh child process (death-test machinery, re-executed).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "vq/pdf/engine.h"

namespace vq::pdf {
namespace {

// Load errors are this label followed by the detail, so tests can compare a whole message or look
// for a part after it.
const std::string kLabel = "Chargement de PDFium impossible : ";

// Runs in the child process, where a failed EXPECT would not reach the parent's result. Exit code
// 1 does, since each case expects code 0. Being noreturn, it also keeps the code after a failed
// check from running.
[[noreturn]] void fail_with(const std::string& why) {
  std::fprintf(stderr, "%s\n", why.c_str());
  std::exit(1);
}

// Checks in order that the load failed, that the error has the label, and that the detail names
// the cause. The error may be read because the success case has already ended the process.
void expect_load_fails(const std::filesystem::path& folder, const std::string& detail_part) {
  auto engine = load_pdf_engine(folder);
  if (engine) fail_with("load of " + folder.string() + " succeeded");
  if (!engine.error().starts_with(kLabel)) fail_with("no label: " + engine.error());
  if (engine.error().find(detail_part) == std::string::npos)
    fail_with("detail lacks '" + detail_part + "': " + engine.error());
}

class LoaderTest : public ::testing::Test {
 protected:
  // In this style the child runs the test binary again from its start instead of continuing a fork
  // of the parent, so it begins with no library bound.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// The expected detail is obtained by making the same failing dlopen call first. dlerror is copied
// at once, because a later dl call may replace or clear its message. The last load shows that a
// failed attempt does not count as the one binding a process gets.
TEST_F(LoaderTest, FolderWithoutLibraryGivesLoaderMessageThenRightFolderLoads) {
  EXPECT_EXIT(
      {
        // The detail is the dynamic loader's own message for that file.
        if (dlopen("/nonexistent-folder/libpdfium.so", RTLD_LAZY | RTLD_LOCAL) != nullptr)
          fail_with("a library where none should be");
        const std::string loader_message = dlerror();
        auto engine = load_pdf_engine("/nonexistent-folder");
        if (engine) fail_with("load of a folder without the library succeeded");
        if (engine.error() != kLabel + loader_message) fail_with("unexpected error: " + engine.error());
        if (!load_pdf_engine(VQ_PDFIUM_DIR)) fail_with("right folder failed after a wrong one");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(LoaderTest, EveryLoadAfterASuccessFailsAsAlreadyBound) {
  EXPECT_EXIT(
      {
        auto first = load_pdf_engine(VQ_PDFIUM_DIR);
        if (!first) fail_with(first.error());
        expect_load_fails(VQ_PDFIUM_DIR, "déjà chargé");
        // Nothing is opened once bound: not even a folder without the library.
        expect_load_fails("/nonexistent-folder", "déjà chargé");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// The refusal must name the function that was not found. The real library then loads in the same
// process, so a partly resolved library must leave nothing bound behind it.
TEST_F(LoaderTest, LibraryLackingAFunctionIsRefusedByNameAndLeavesLoadingOpen) {
  EXPECT_EXIT(
      {
        expect_load_fails(VQ_FAKE_PDFIUM_DIR, "FPDFText_GetMatrix");
        if (!load_pdf_engine(VQ_PDFIUM_DIR)) fail_with("real library refused after the incomplete one");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// The inner block destroys the engine before the second load. The refusal therefore comes from the
// process-wide binding, which outlives the object, and not from an engine still in use.
TEST_F(LoaderTest, ReleasedEngineCannotBeLoadedAgain) {
  EXPECT_EXIT(
      {
        {
          auto first = load_pdf_engine(VQ_PDFIUM_DIR);
          if (!first) fail_with(first.error());
        }
        expect_load_fails(VQ_PDFIUM_DIR, "déjà chargé");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vq::pdf
