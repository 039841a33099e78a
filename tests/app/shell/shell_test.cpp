// The shell's pieces that need no window: what app:// answers, which
// addresses count as our pages, the paths of a dropped URI list and the
// dialog log's lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asset_scheme.h"
#include "dialogs.h"
#include "drops.h"
#include "vq/test/files.h"

namespace vq::shell {
namespace {

TEST(AssetScheme, AnswersOnlyTheEmbeddedFilesOfLocalhost) {
  struct Case {
    const char* uri;
    int status;
    bool ours;  // a page the view may show and the channel may hear
    const char* why;
  };
  // The percent-encoded rows fix where decoding stops: index%2ehtml is read as index.html and
  // gives 200, but app%2fjs gives 404, although its address still counts as ours.
  for (const Case& c : {
           Case{"app://localhost/index.html", 200, true, "the page"},
           Case{"app://localhost/app.js", 200, true, "its script"},
           Case{"app://localhost/", 404, true, "no file"},
           Case{"app://localhost/index%2ehtml", 200, true, "an encoded dot is the same name"},
           Case{"app://localhost/%2e%2e/ui/index.html", 404, true, "an encoded climb stays inside"},
           Case{"app://localhost/app%2fjs", 404, true, "an encoded slash"},
           Case{"app://localhost/CHANNEL.md", 404, true, "a source file that is not served"},
           Case{"app://other/index.html", 404, false, "another host"},
           Case{"app://localhost:8080/index.html", 404, false, "a port"},
           Case{"app://user@localhost/index.html", 404, false, "a user"},
           Case{"app://localhost/index.html?x=1", 404, false, "a query"},
           Case{"app:///index.html", 404, false, "no host"},
           Case{"https://localhost/index.html", 404, false, "another scheme"},
           Case{"file:///index.html", 404, false, "a local file"},
       }) {
    // EXPECT rather than ASSERT, so one failing row does not hide the rows after it; the message
    // carries the address and the reason.
    EXPECT_EQ(answer_request(c.uri).status, c.status) << c.uri << ": " << c.why;
    EXPECT_EQ(is_app_uri(c.uri), c.ours) << c.uri << ": " << c.why;
  }
}

TEST(AssetScheme, IconIsServedByteForByteAsA128PixelRgbaPng) {
  const AssetAnswer answer = answer_request("app://localhost/icon.png");
  ASSERT_EQ(answer.status, 200);
  EXPECT_EQ(answer.content_type, "image/png");
  // The expected bytes are read from the UI build directory when the test runs, so an icon
  // embedded from a different build of that file fails here. The macro must expand to a string
  // literal, since it is joined to the file name by literal concatenation.
  EXPECT_EQ(answer.bytes, vq::test::read_file(VQ_UI_BUILD_DIR "/icon.png"));
  // Stops the test before bytes 24 and 25 are indexed below, which a shorter answer would not
  // have.
  ASSERT_GT(answer.bytes.size(), 26u);
  EXPECT_EQ(answer.bytes.substr(0, 8), "\x89PNG\r\n\x1a\n");
  // A PNG starts with an 8-byte signature, then the 4-byte length and 4-byte name of its header
  // chunk, so width and height sit at offset 16 as big-endian 32-bit numbers; 00 00 00 80 is 128.
  // The explicit length 8 is required: the literal begins with a zero byte, and without a length
  // the string would be empty.
  EXPECT_EQ(answer.bytes.substr(16, 8), std::string("\0\0\0\x80\0\0\0\x80", 8)) << "128 by 128";
  EXPECT_EQ(answer.bytes[24], 8) << "8 bits a sample";
  EXPECT_EQ(answer.bytes[25], 6) << "RGBA";
}

TEST(Drops, UriListBecomesLocalPaths) {
  struct Case {
    const char* list;
    std::vector<std::string> paths;
    const char* why;
  };
  // Whole vectors are compared, so the order of the paths counts as well as their presence.
  const Case cases[] = {
      {"file:///tmp/Mon%20dossier/a%20b.pdf\r\n", {"/tmp/Mon dossier/a b.pdf"}, "%20 undone"},
      {"file:///a.pdf\r\nfile:///b.docx\r\n", {"/a.pdf", "/b.docx"}, "several files, in order"},
      {"https://example.org/x.pdf\r\nfile:///c.pdf", {"/c.pdf"}, "a non-file URI ignored, last line unended"},
      {"# a comment\r\n\r\nfile://localhost/d.pdf\r\n", {"/d.pdf"}, "comments, blanks, localhost"},
      {"file://elsewhere/e.pdf\r\n", {}, "a file of another machine"},
      {"file:///caf%C3%A9.txt\n", {"/café.txt"}, "UTF-8, LF alone"},
      {"", {}, "nothing dropped"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dropped_paths(c.list), c.paths) << c.why;
  }
  // The quote inside the second path must come out escaped for the payload to stay valid JSON; the
  // expected text is a raw string, so its backslash is a real character.
  EXPECT_EQ(paths_payload({"/a b.pdf", "/c\"d.pdf"}), R"({"paths":["/a b.pdf","/c\"d.pdf"]})");
}

TEST(Dialogs, LogLineKeepsTheKeysInOrderWithFrenchDefaults) {
  struct Case {
    DialogRequest request;
    nlohmann::json answer;
    const char* line;
  };
  // With no labels given, "ask" gets Oui and Non, while okLabel replaces the text of the "message"
  // button and "open" and "save" log an empty list. The "save" request sets multiple to true, yet
  // its line must say false. Lines are compared as text, so a moved key fails even when the JSON
  // means the same.
  const Case cases[] = {
      {{"ask", "Fermer ?", {{"title", "Velmorandique"}}},
       false,
       R"({"dialog":"ask","title":"Velmorandique","text":"Fermer ?","kind":null,"labels":["Oui","Non"],)"
       R"("multiple":false,"directory":false,"defaultPath":null,"filters":[],"answer":false})"},
      {{"message", "Fait.", {{"kind", "info"}, {"okLabel", "Compris"}}},
       nullptr,
       R"({"dialog":"message","title":null,"text":"Fait.","kind":"info","labels":["Compris"],)"
       R"("multiple":false,"directory":false,"defaultPath":null,"filters":[],"answer":null})"},
      {{"open", std::nullopt,
        {{"multiple", true}, {"filters", {{{"name", "Documents"}, {"extensions", {"pdf", "docx"}}}}}}},
       {"/tmp/a.pdf"},
       R"({"dialog":"open","title":null,"text":null,"kind":null,"labels":[],"multiple":true,"directory":false,)"
       R"("defaultPath":null,"filters":[{"extensions":["pdf","docx"],"name":"Documents"}],"answer":["/tmp/a.pdf"]})"},
      {{"save", std::nullopt, {{"defaultPath", "/tmp/x.pdf"}, {"multiple", true}}},
       "/tmp/x.pdf",
       R"({"dialog":"save","title":null,"text":null,"kind":null,"labels":[],"multiple":false,"directory":false,)"
       R"("defaultPath":"/tmp/x.pdf","filters":[],"answer":"/tmp/x.pdf"})"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dialog_log_line(c.request, c.answer), c.line);
  }
}

}  // namespace
}  // namespace vq::shell
