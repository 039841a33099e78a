/*
 * Checks which paths find_asset serves, with which types and bytes, and the exact text of the
 * content security policy. The index test rebuilds the expected page from the source folder, so
 * the build must define VQ_UI_SOURCE_DIR and VQ_PROJECT_VERSION as string literals.
 */
#include "vq/assets/assets.h"

#include <gtest/gtest.h>

#include <string>

#include "vq/test/files.h"

namespace vq::assets {
namespace {

TEST(Assets, ServesEachPageFileWithItsType) {
  struct Case {
    const char* path;
    const char* type;
  };
  for (const Case& c : {Case{"/index.html", "text/html; charset=utf-8"},
                        Case{"/style.css", "text/css; charset=utf-8"},
                        Case{"/app.js", "text/javascript; charset=utf-8"},
                        Case{"/tour.js", "text/javascript; charset=utf-8"},
                        Case{"/settings.js", "text/javascript; charset=utf-8"}}) {
    const auto asset = find_asset(c.path);
    // A fatal check, because the lines below dereference the asset.
    ASSERT_TRUE(asset) << c.path;
    EXPECT_EQ(asset->content_type, c.type) << c.path;
    EXPECT_FALSE(asset->bytes.empty()) << c.path;
  }
}

// The served page is the source file with the project's version written in.
TEST(Assets, IndexIsTheSourceFileWithTheVersion) {
  const auto asset = find_asset("/index.html");
  ASSERT_TRUE(asset);
  std::string want = vq::test::read_file(VQ_UI_SOURCE_DIR "/index.html");
  const std::string slot = "@PROJECT_VERSION@";
  const auto at = want.find(slot);
  // Without the slot, replace() would throw on npos instead of failing with a clear message.
  ASSERT_NE(at, std::string::npos);
  // Only the first slot is filled, so the source page must hold the placeholder once for the
  // comparison to succeed.
  want.replace(at, slot.size(), VQ_PROJECT_VERSION);
  EXPECT_EQ(std::string(asset->bytes.begin(), asset->bytes.end()), want);
  EXPECT_NE(want.find("<meta name=\"vq-version\" content=\"" VQ_PROJECT_VERSION "\">"), std::string::npos);
}

TEST(Assets, PathsOutsideTheListAreNotFound) {
  // Look-up goes by the exact path: no default page for "/", no query or fragment cut off, no
  // percent-decoding and no "." or ".." resolved.
  for (const char* path : {"/", "", "index.html", "/missing.js", "/CMakeLists.txt", "/CHANNEL.md",
                           "/app/foundation.js", "/../ui/index.html", "/./index.html", "//index.html",
                           "/index.html?x=1", "/index.html#top", "/index%2ehtml", "/app.js/"}) {
    EXPECT_FALSE(find_asset(path)) << path;
  }
}

TEST(Assets, PolicyKeepsEverythingOnThePagesOwnOrigin) {
  // Compared as a whole string, so any change to a directive, its order or its spacing has to be
  // repeated here.
  EXPECT_EQ(content_security_policy(),
            "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; "
            "script-src 'self'; connect-src 'self'; font-src 'self'; object-src 'none'; "
            "frame-src 'none'; form-action 'none'; base-uri 'none'");
}

}  // namespace
}  // namespace vq::assets
