// The update check through a stand-in for curl that answers what the test
// wrote (the real curl over HTTPS is checked by update_server_check.py), and
// the opening of links through a stand-in opener that records its argument.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "command_harness.h"
#include "versions.h"
#include "vq/test/files.h"
#include "vq/test/temporary_folder.h"

namespace vq::commands::test {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty text, which the polling in the `Links` tests
// relies on while the record does not exist yet.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The script is started directly as a program, so it needs both the `#!` line and the execute
// permission.
fs::path write_program(const fs::path& path, const std::string& script) {
  vq::test::write_file(path, "#!/bin/sh\n" + script);
  chmod(path.c_str(), 0755);
  return path;
}

// Each check builds its own `Harness` around a script written anew, so nothing carries over from
// one case to the next except the files in `folder`, which are overwritten.
class UpdateCheck : public ::testing::Test {
 protected:
  // A curl that records its arguments, one per line, and prints `answer`.
  Settings answering(const std::string& answer, const std::string& more = "") {
    // The answer goes through a file that the script prints, so quotes, backslashes or HTML in it
    // need no escaping for the shell.
    vq::test::write_file(folder / "answer", answer);
    Settings settings;
    settings.update_host = "https://mises-a-jour.example";
    // The order inside the script matters: the arguments are recorded first, then `more` runs,
    // then the answer is printed. `more` can thus put output before the answer, or leave the
    // script so that the answer is never printed.
    settings.curl = write_program(folder / "curl", "for a in \"$@\"; do echo \"$a\"; done > '" +
                                                       (folder / "arguments").string() + "'\n" + more + "cat '" +
                                                       (folder / "answer").string() + "'\n");
    return settings;
  }
  nlohmann::json check(const std::string& answer) {
    Harness h(Engine::none, answering(answer));
    return h.ok("verifier_mises_a_jour");
  }
  std::string check_error(Settings settings) {
    Harness h(Engine::none, std::move(settings));
    return h.error("verifier_mises_a_jour");
  }

  vq::test::TemporaryFolder folder;
};

TEST_F(UpdateCheck, CurlGetsExactlyItsArguments) {
  check(R"({"version":"0.6.0"})");
  // `-f` makes an HTTP error a failed exit instead of a page to parse, `-L` follows redirects, and
  // `--proto =https` holds curl to HTTPS on the way. An argument added, dropped or moved changes
  // the recorded lines and fails here.
  EXPECT_EQ(read_text(folder / "arguments"),
            "-fsSL\n--proto\n=https\n--max-time\n15\nhttps://mises-a-jour.example/velmorandique/version.json\n");
}

TEST_F(UpdateCheck, VersionsAndMessages) {
  // Versions are compared number by number with the local 0.6.0, and a piece that is not a whole
  // number counts 0: `0.6.0-beta` becomes 0.6.0, hence not newer, and the overflowing one becomes
  // 0.0, hence older.
  const struct {
    std::string version;
    bool newer;
    const char* why;
  } cases[] = {
      {"0.6.0", false, "the same"},
      {"0.6", false, "a missing number counts 0"},
      {"0.6.0-beta", false, "a piece of letters counts 0"},
      {"0.6.1", true, "a later patch"},
      {"0.10.0", true, "numbers, not texts: 10 > 6"},
      {"V0.7", true, "leading V dropped"},
      {"vv1", true, "every leading v dropped"},
      {"1.0.0-rc.1", true, "a later major"},
      {" 0.7.0 ", true, "blanks at the ends dropped"},
      {"+0.7", true, "a leading + allowed"},
      {"abc", false, "letters only: version 0"},
      {"", false, "empty: version 0"},
      {"0.99999999999999999999999", false, "an overflowing piece counts 0"},
  };
  for (const auto& c : cases) {
    // Building the JSON through the library escapes whatever the version holds.
    const auto info = check(nlohmann::json{{"version", c.version}}.dump());
    EXPECT_EQ(info.at("nouvelle"), c.newer) << c.why << ": " << c.version;
    // The trimming and the dropped `v` serve the comparison only: ` 0.7.0 ` comes back with its
    // blanks, both in this field and in the message.
    EXPECT_EQ(info.at("disponible"), c.version) << "exactly as received";
    EXPECT_EQ(info.at("locale"), "0.6.0");
    EXPECT_EQ(info.at("message"), c.newer ? "La version " + c.version + " est disponible (vous avez la 0.6.0)."
                                          : std::string("Vous avez la dernière version (0.6.0)."))
        << c.version;
  }
}

TEST_F(UpdateCheck, TheAnswerIsWrittenInItsOrder) {
  // The server's keys come in another order and with an unknown one, so the order checked below
  // can only be the command's own.
  Harness h(Engine::none, answering(R"({"notes":"Corrections.","version":"0.7.0","date":"2026-12-01","autre":1})"));
  // Compared as text, since a parsed object would lose the order. A missing address is still
  // written, as null, so the page finds every key.
  EXPECT_EQ(h.call("verifier_mises_a_jour"),
            R"({"locale":"0.6.0","disponible":"0.7.0","nouvelle":true,"date":"2026-12-01","notes":"Corrections.",)"
            R"("telechargement":null,"message":"La version 0.7.0 est disponible (vous avez la 0.6.0)."})");
}

TEST_F(UpdateCheck, DownloadAddresses) {
  // The system's own address is chosen first and tested for https afterwards. In the first case it
  // is plain http, so the result is null and the general https address is not used in its place.
  const struct {
    const char* answer;
    nlohmann::json expected;
    const char* why;
  } cases[] = {
      {R"({"version":"1","telechargement_linux":"http://a.example","telechargement":"https://b.example"})", nullptr,
       "this system's page decides, and it is not https"},
      {R"({"version":"1","telechargement":"https://b.example"})", "https://b.example", "no page for this system"},
      {R"({"version":"1","telechargement_linux":7,"telechargement":"https://b.example"})", "https://b.example",
       "a number counts as absent"},
      {R"({"version":"1","telechargement_linux":"https://a.example","telechargement":"https://b.example"})",
       "https://a.example", "this system's page first"},
      {R"({"version":"1","telechargement":"https://"})", "https://", "8 bytes are enough"},
      {R"({"version":"1","telechargement":"HTTPS://b.example"})", nullptr, "upper case is not https://"},
      {R"({"version":"1","date":3,"notes":null})", nullptr, "no address at all"},
  };
  for (const auto& c : cases) {
    const auto info = check(c.answer);
    EXPECT_EQ(info.at("telechargement"), c.expected) << c.why;
  }
  // Wrong types in the optional fields count as absent and the check still succeeds, whereas a
  // `version` of the wrong type makes the whole answer incomplete, as `Failures` shows.
  const auto info = check(R"({"version":"1","date":3,"notes":null})");
  EXPECT_TRUE(info.at("date").is_null()) << "a date of another type counts as absent";
  EXPECT_TRUE(info.at("notes").is_null());
}

TEST_F(UpdateCheck, Failures) {
  const std::string unreachable =
      "Serveur des mises à jour injoignable. Vérifiez la connexion Internet, puis réessayez.";
  // Two messages split the bad answers: text that is not JSON, the empty one included, is
  // unreadable; valid JSON without a text `version` at its top level is incomplete, even when an
  // array holds a good object. A failed exit of curl comes before both.
  const struct {
    std::string answer;
    std::string more;  // run before the answer is printed
    std::string error;
  } cases[] = {
      {R"([{"version":"1"}])", "", "Réponse du serveur incomplète."},
      {R"({"version":1})", "", "Réponse du serveur incomplète."},
      {R"({"date":"2026"})", "", "Réponse du serveur incomplète."},
      {"<html>Bonjour</html>", "", "Réponse du serveur illisible."},
      {"", "", "Réponse du serveur illisible."},
      {R"({"version":"1"})", "exit 22\n", unreachable},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(check_error(answering(c.answer, c.more)), c.error) << c.answer << " / " << c.more;
  }
}

TEST_F(UpdateCheck, AMissingCurlCannotBeStarted) {
  Settings settings;
  // The folder `absent` does not exist, so starting the program fails with the system's own text,
  // distinct from the message for a curl that ran and failed.
  settings.curl = folder / "absent" / "curl";
  EXPECT_EQ(check_error(settings), "Vérification impossible : No such file or directory");
}

TEST_F(UpdateCheck, AnswerPastOneMebibyteIsCutShort) {
  // 2 MiB of spaces, then a valid answer: held whole it would read as JSON.
  Settings settings = answering(R"({"version":"1"})", "head -c 2097152 /dev/zero | tr '\\0' ' '\n");
  const auto started = std::chrono::steady_clock::now();
  // Only blanks fit within the first mebibyte, so the valid object after them is never seen and
  // the parser finds no value.
  EXPECT_EQ(check_error(settings), "Réponse du serveur illisible.");
  // The bound would expose a check that stops reading at the cap and then waits on a child blocked
  // by a full pipe.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}

TEST_F(UpdateCheck, ACurlThatNeverEndsIsKilledAtTheLimit) {
  // `exec` turns the shell into `sleep` itself, so the process killed is the one that sleeps.
  // Without it, killing the shell could leave `sleep` alive and holding the output pipe open.
  Settings settings = answering(R"({"version":"1"})", "exec sleep 60\n");
  // The limit is far below the 60 seconds of sleep, and the 10 seconds allowed below leave room
  // for a slow machine while still proving that the child was cut off.
  settings.child_time_limit = 300ms;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(check_error(settings),
            "Serveur des mises à jour injoignable. Vérifiez la connexion Internet, puis réessayez.");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}

// The children of this process that have ended and not been reaped.
int zombie_children() {
  int zombies = 0;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    // Entries of `/proc` that are not processes have no such file to read, and a process may
    // vanish between the listing and the opening: both are skipped.
    if (!std::getline(stat, line)) continue;
    // pid (comm) state ppid ...: comm may hold blanks, so read after its ')'.
    const auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    // After the last `)` come the state letter and then the parent's number: in `42 (a) b) Z 7`,
    // the rest ` Z 7` gives Z and 7.
    std::istringstream rest(line.substr(close + 1));
    char state = 0;
    int parent = 0;
    rest >> state >> parent;
    // State Z means ended but not yet waited for. The parent check leaves out the zombies of other
    // processes.
    if (parent == getpid() && state == 'Z') ++zombies;
  }
  return zombies;
}

class Links : public ::testing::Test {
 protected:
  Settings recording() {
    Settings settings;
    // The opener writes the number of its arguments, a bar and the first one, so an address split
    // in two would show as `2|`.
    settings.opener = write_program(folder / "opener", "printf '%s|%s' \"$#\" \"$1\" > '" + record().string() + "'\n");
    return settings;
  }
  fs::path record() const { return folder / "record"; }
  vq::test::TemporaryFolder folder;
};

TEST_F(Links, RefusedAddresses) {
  Harness h(Engine::none, recording());
  const struct {
    const char* url;  // as JSON
    const char* why;
  } cases[] = {
      {R"("HTTPS://exemple.fr")", "upper case"},
      {R"("http://exemple.fr")", "not https"},
      {R"("https:/")", "too short"},
      {R"("https://exemple.fr/a b")", "a blank"},
      {R"("https://exemple.fr/\na")", "a line feed"},
      {R"("https://exemple.fr/\u00a0")", "a no-break space"},
      {R"("https://exemple.fr/\u0085")", "a next-line control"},
      {R"("https://exemple.fr/\u0001")", "a control character"},
      {R"("https://exemple.fr/\u0000x")", "a null, which would cut the argument short"},
      {R"("https://exemple.fr/\u007f")", "delete"},
      {R"("https://exemple.fr/\u009b")", "a C1 control"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(h.error("ouvrir_lien", std::string(R"({"url":)") + c.url + "}"), "Lien refusé.") << c.why;
  }
  EXPECT_FALSE(fs::exists(record())) << "the opener was never started";
  // A value of the wrong type is an argument error, kept apart from the refusal of an address that
  // is a string.
  EXPECT_EQ(h.error("ouvrir_lien", R"({"url":7})"), "command `ouvrir_lien`: argument `url`: expected a string");
}

TEST_F(Links, TheAddressIsTheOpenersOnlyArgumentAndTheOpenerIsReaped) {
  Harness h(Engine::none, recording());
  // The first address is the shortest one accepted. The second holds characters that a shell would
  // act on, and must arrive unchanged as a single argument.
  for (const char* url : {"https://", "https://exemple.fr/page?a=1&b='2';$(x)"}) {
    // Without this the wait below would end at once on the record of the previous address.
    fs::remove(record());
    EXPECT_EQ(h.call("ouvrir_lien", nlohmann::json{{"url", url}}.dump()), "null");
    // The opener may still be running when the command answers, so its record is polled for, with
    // a deadline that turns a lost opener into a failure rather than a hang.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (read_text(record()).empty() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(read_text(record()), std::string("1|") + url);
  }
  // A fresh deadline, as writing the record does not mean that the opener has ended, and it is
  // reaped only after that.
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (zombie_children() > 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(zombie_children(), 0);
}

TEST_F(Links, AMissingOpenerAnswersTheSystemsTextAlone) {
  Settings settings;
  settings.opener = folder / "absent";
  Harness h(Engine::none, settings);
  // The system's text comes without a prefix here, unlike the failed start of curl in the update
  // check.
  EXPECT_EQ(h.error("ouvrir_lien", R"({"url":"https://exemple.fr"})"), "No such file or directory");
}

}  // namespace
}  // namespace vq::commands::test
