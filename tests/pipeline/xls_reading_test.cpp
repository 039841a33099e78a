// .xls workbooks read by the helper program in a child process: the package
// is the one the reading in this process gives, and every bad ending of the
// child (a signal, a limit, the time, a status, an answer too large or not
// an answer) is a workbook that cannot be read, never a crash here.
#include "xls_reading.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "conversion.h"
#include "test_support.h"
#include "vq/office/spreadsheet_conversion.h"
#include "vq/pipeline/document_loading.h"
#include "vq/test/files.h"
#include "vq/test/temporary_folder.h"

namespace vq::pipeline {
namespace {

namespace fs = std::filesystem;

// Closes the parenthesis opened in unreadable(), so the detail stands between the two halves of
// the sentence.
constexpr std::string_view kUnreadableEnd =
    "). S'il est protégé par un mot de passe, retirez la protection puis réessayez.";

// Rebuilds the whole message, so the tests compare the full text and not just the detail: "mémoire
// insuffisante" gives "Ce classeur ne peut pas être lu (mémoire insuffisante). S'il est
// protégé...".
std::string unreadable(std::string_view detail) {
  return "Ce classeur ne peut pas être lu (" + std::string(detail) + std::string(kUnreadableEnd);
}

fs::path fixture(std::string_view name) { return fs::path(VQ_HOSTILE_XLS) / name; }

TEST(XlsReading, TheHelperGivesThePackageOfTheReadingInThisProcess) {
  const std::vector<std::byte> xls = vq::test::read_file_bytes(fixture("classeur.xls"));
  const auto in_process = office::convert_to_xlsx(xls);
  ASSERT_TRUE(in_process) << in_process.error();
  auto loaded = load_document(pdf::test::session(), fixture("classeur.xls"), default_env());
  ASSERT_TRUE(loaded) << loaded.error();
  // The same workbook is converted twice, here and behind load_document, so this equality also
  // needs the conversion to give the same bytes each time.
  EXPECT_EQ(loaded->bytes, *in_process);
  EXPECT_TRUE(loaded->converted);
}

// Inputs on which FreeXL, in this process, crashed or asked for 4 GiB.
TEST(XlsReading, HostileWorkbooksAreRefusedAndThisProcessGoesOn) {
  struct Case {
    const char* name;
    std::string message;
  };
  const Case cases[] = {
      {"pointeur-invalide.xls", unreadable("fichier endommagé : sa lecture s'est arrêtée sur le signal 11")},
      {"demande-4-gio.xls", unreadable("mémoire insuffisante")},
  };
  for (const Case& c : cases) {
    auto loaded = load_document(pdf::test::session(), fixture(c.name), default_env());
    // An assertion that stops the test, because error() may only be read when there is no value.
    ASSERT_FALSE(loaded) << c.name;
    EXPECT_EQ(loaded.error(), c.message) << c.name;
  }
}

class FakeReaders : public ::testing::Test {
 protected:
  // A stand-in for the reader that runs `body` in sh.
  fs::path reader(const std::string& body) {
    // One fixed name: a second call in the same test replaces the earlier script, so only the last
    // reader made can be run.
    const fs::path path = folder_.path() / "lecteur";
    vq::test::write_file(path, "#!/bin/sh\n" + body + "\n");
    // The script is started as a program, which needs the execute permission that a newly written
    // file lacks.
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }

  // The environment is owned here and outlives the call to load_document that borrows it.
  std::expected<LoadedDocument, std::string> load_with(XlsReaderSettings settings) {
    const fs::path workbook = folder_.path() / "compta.xls";
    // The signature of an OLE compound file followed by plain text: enough for the fake readers,
    // none of which parses it.
    vq::test::write_file(workbook, std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + "reste du classeur");
    auto env = make_system_env(ConverterSettings{}, std::move(settings));
    return load_document(pdf::test::session(), workbook, *env);
  }

  vq::test::TemporaryFolder folder_;
};

TEST_F(FakeReaders, BadEndingsAreWorkbooksThatCannotBeRead) {
  struct Case {
    const char* why;
    std::string body;
    std::string detail;
  };
  // "cat" sends back the 25 bytes of the workbook, under the limit of 1000, so it is refused for
  // its content, while 100000 zeros are refused for their size. In the last case sleep is a child
  // of the shell and holds the same output open.
  const Case cases[] = {
      {"a crash", "kill -SEGV $$", "fichier endommagé : sa lecture s'est arrêtée sur le signal 11"},
      {"memory exhausted outside FreeXL", "exit 3", "mémoire insuffisante"},
      {"any other status", "exit 7", "le lecteur .xls a échoué (code de sortie 7)"},
      {"what it wrote is no answer", "cat", "réponse du lecteur .xls illisible"},
      {"an answer past the limit", "head -c 100000 /dev/zero", "classeur trop volumineux pour être lu"},
      {"still running at the time limit", "sleep 30 & wait", "lecture trop longue, abandonnée"},
  };
  for (const Case& c : cases) {
    XlsReaderSettings settings;
    settings.program = reader(c.body);
    settings.timeout = std::chrono::milliseconds(500);
    settings.answer_limit = 1000;
    const auto started = std::chrono::steady_clock::now();
    auto loaded = load_with(settings);
    ASSERT_FALSE(loaded) << c.why;
    EXPECT_EQ(loaded.error(), unreadable(c.detail)) << c.why;
    // Far above the 500 ms limit and far below the 30 s of the sleep, so waiting for the sleep to
    // finish would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10)) << c.why;
  }
}

TEST_F(FakeReaders, TheReaderGetsTheWholeWorkbookOnItsInputAndNoArgument) {
  const fs::path record = folder_.path() / "lu.bin";
  XlsReaderSettings settings;
  // cat returns only at the end of its input, so the argument count is appended after the whole
  // workbook. The status 9 then makes the load fail, as the next line expects.
  settings.program = reader("cat > '" + record.string() + "'; echo \"$#\" >> '" + record.string() + "'; exit 9");
  ASSERT_FALSE(load_with(settings));
  // The final "0" and line break come from echo: the reader was given no argument.
  EXPECT_EQ(vq::test::read_file(record), std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + "reste du classeur0\n");
}

TEST_F(FakeReaders, AMissingReaderIsNamed) {
  XlsReaderSettings settings;
  // The folder "absent" is never created, so the program cannot be started and the system's own
  // error text ends the message.
  settings.program = folder_.path() / "absent" / "vq-xls-reader";
  auto loaded = load_with(settings);
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error(), unreadable("lecteur des classeurs .xls inutilisable : No such file or directory"));
}

}  // namespace
}  // namespace vq::pipeline
