// Two commands at once: what waits for what, and a state that stays whole
// under mixed traffic.
#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "command_harness.h"
#include "vq/test/temporary_folder.h"

namespace vq::commands::test {
namespace {

// Dumping the path as JSON adds the quotes and escapes what needs it, so a path with a backslash
// or a quote still parses.
std::string args_path(const std::filesystem::path& path) {
  return "{\"path\":" + nlohmann::json(path.string()).dump() + "}";
}

// The test takes the engine's lock itself, in place of a long command. Opening needs the engine
// and waits, while switching, closing and the catalogue answer meanwhile.
TEST(Concurrency, OpeningWaitsForTheEngineWhileTheOthersAnswer) {
  vq::test::TemporaryFolder folder;
  Harness h;
  h.open(write_text(folder.path(), "a.txt", "Bonjour.\n"));
  h.open(write_text(folder.path(), "b.txt", "Bonjour.\n"));
  // Held in an optional so that reset can release the lock at a chosen line and not only at the
  // end of the scope.
  auto engine = std::make_optional(h.state.pdfium.lock());
  auto opening = h.send("ouvrir_document", args_path(write_text(folder.path(), "c.txt", "Bonjour.\n")));
  EXPECT_EQ(h.call("activer_document", R"({"id":1})"), "null");
  EXPECT_EQ(h.call("fermer_document", R"({"id":2})"), "null");
  EXPECT_TRUE(h.call("profils"));
  EXPECT_EQ(opening.wait_for(100ms), std::future_status::timeout);
  engine.reset();
  const auto opened = opening.get();
  ASSERT_TRUE(opened) << opened.error();
  // Document 2 was closed while this opening waited, but its id is not given out again: the new
  // document gets 3.
  EXPECT_EQ(nlohmann::json::parse(*opened).at("id"), 3);
  EXPECT_EQ(h.ids(), (std::vector<std::uint32_t>{1, 3}));
}

TEST(Concurrency, SwitchingWaitsForAReanalysisHoldingTheDocuments) {
  vq::test::TemporaryFolder folder;
  Harness h;
  h.open(write_text(folder.path(), "a.txt", "Bonjour.\n"));
  h.open(write_text(folder.path(), "b.txt", "Bonjour.\n"));
  // The re-analysis takes the documents, then waits for the engine held here.
  auto engine = std::make_optional(h.state.pdfium.lock());
  auto reanalysis = h.send("definir_termes", R"({"terms":[]})");
  // Gives the re-analysis time to take the documents. Were the switch to reach them first, it
  // would answer at once and the check below would fail.
  std::this_thread::sleep_for(100ms);
  auto switching = h.send("activer_document", R"({"id":1})");
  EXPECT_EQ(switching.wait_for(100ms), std::future_status::timeout);
  engine.reset();
  EXPECT_TRUE(reanalysis.get());
  EXPECT_EQ(switching.get(), "null");
  EXPECT_EQ(h.current(), 1u);
}

// Both openings of one path are sent before either can finish. Whichever registers second must
// find the document already there and answer with its id.
TEST(Concurrency, OverlappingOpeningsOfOnePathRegisterOnce) {
  vq::test::TemporaryFolder folder;
  Harness h;
  const auto a = write_text(folder.path(), "a.txt", "Bonjour.\n");
  const auto b = write_text(folder.path(), "b.txt", "Bonjour.\n");
  auto engine = std::make_optional(h.state.pdfium.lock());
  auto first = h.send("ouvrir_document", args_path(a));
  auto second = h.send("ouvrir_document", args_path(a));
  auto other = h.send("ouvrir_document", args_path(b));
  std::this_thread::sleep_for(100ms);
  engine.reset();
  const auto r1 = nlohmann::json::parse(first.get().value());
  const auto r2 = nlohmann::json::parse(second.get().value());
  const auto r3 = nlohmann::json::parse(other.get().value());
  EXPECT_EQ(r1.at("id"), r2.at("id"));
  // Which of the two comes first is not fixed, so the test asks only that one says "already" and
  // the other does not.
  EXPECT_NE(r1.at("already"), r2.at("already"));
  EXPECT_NE(r3.at("id"), r1.at("id"));
  EXPECT_EQ(h.ids().size(), 2u);
  // The repeated opening uses up no id, so two documents leave the last id at 2.
  EXPECT_EQ(h.last_id(), 2u);
}

// The re-analysis takes the documents first and the engine second. Taking them in the opposite
// order could leave two commands waiting for each other, so the state ends the process with a
// message naming both parts.
TEST(ConcurrencyDeathTest, DocumentsInsideTheEngineStops) {
  // Runs the death test in a freshly started process, because a plain fork is unreliable once
  // other threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        AppState state;
        auto engine = state.pdfium.lock();
        auto documents = state.documents.lock();
      },
      "« documents » demandé alors que « pdfium » est tenu");
}

// Openings of several files at once register in whatever order they end:
// each answer names the id its own document got.
TEST(Concurrency, OpeningsAtOnceEachAnswerTheirOwnId) {
  vq::test::TemporaryFolder folder;
  Harness h;
  std::string many;
  // Files with an even index get 2000 lines and the others a single one, so the openings take very
  // different times and may end in another order than they were sent.
  for (int i = 0; i < 2000; ++i) many += "Madame Camille Zorbec, camille" + std::to_string(i) + "@exemple.fr\n";
  std::vector<std::filesystem::path> files;
  for (int i = 0; i < 8; ++i) {
    files.push_back(write_text(folder.path(), "f" + std::to_string(i) + ".txt", i % 2 ? "Bonjour.\n" : many));
  }
  auto engine = std::make_optional(h.state.pdfium.lock());
  std::vector<std::future<Answer>> openings;
  for (const auto& file : files) openings.push_back(h.send("ouvrir_document", args_path(file)));
  engine.reset();
  std::map<std::string, std::uint32_t> answered;
  for (auto& opening : openings) {
    const auto answer = nlohmann::json::parse(opening.get().value());
    answered[answer.at("path").get<std::string>()] = answer.at("id").get<std::uint32_t>();
  }
  std::map<std::string, std::uint32_t> registered;
  for (const auto& d : h.state.documents.lock()->list) registered[d.path] = d.id;
  EXPECT_EQ(answered, registered);
  // Equal maps could still both lack a file, so the count is checked against the files sent.
  EXPECT_EQ(registered.size(), files.size());
}

// Four threads send overlapping commands for the same six files. Single answers may be errors,
// since an id may not exist yet or may be closed; what counts is that each answer comes and that
// the state is consistent afterwards.
TEST(Concurrency, MixedTrafficEndsInTimeWithAWholeState) {
  vq::test::TemporaryFolder folder;
  Harness h;
  std::vector<std::filesystem::path> files;
  for (int i = 0; i < 6; ++i) {
    files.push_back(write_text(folder.path(), "f" + std::to_string(i) + ".txt", "Madame Camille Zorbec.\n"));
  }
  std::vector<std::thread> senders;
  for (int t = 0; t < 4; ++t) {
    senders.emplace_back([&, t] {
      for (int i = 0; i < 12; ++i) {
        // The thread number shifts the start, so in a given round the threads open different
        // files, and they meet on the same file in different rounds.
        const auto& file = files[static_cast<std::size_t>((t + i) % 6)];
        std::vector<std::future<Answer>> answers;
        answers.push_back(h.send("ouvrir_document", args_path(file)));
        answers.push_back(h.send("activer_document", "{\"id\":" + std::to_string(1 + (i % 6)) + "}"));
        answers.push_back(h.send("definir_termes", R"({"terms":["Zorbec"]})"));
        answers.push_back(h.send("retirer_selection", R"({"id":"m1"})"));
        // Closes in rounds 3, 7 and 11, which gives ids 4, 2 and 6.
        if (i % 4 == 3) answers.push_back(h.send("fermer_document", "{\"id\":" + std::to_string(1 + (i % 6)) + "}"));
        answers.push_back(h.send("arreter_lot"));
        // A failed ASSERT leaves only this lambda, so the other senders go on and the join below
        // still completes.
        for (auto& a : answers) ASSERT_EQ(a.wait_for(60s), std::future_status::ready);
      }
    });
  }
  for (auto& s : senders) s.join();
  // The state is read only once the dispatcher has no work left, so that no command changes it
  // during the checks.
  h.dispatcher.wait_idle();
  auto documents = h.state.documents.lock();
  std::set<std::string> paths;
  std::uint32_t previous = 0;
  for (const auto& d : documents->list) {
    // Starting from 0, this asks for ids that are above zero, unique and rising in list order.
    EXPECT_GT(d.id, previous);
    EXPECT_LE(d.id, documents->last_id);
    previous = d.id;
    EXPECT_TRUE(paths.insert(d.path).second) << d.path;
  }
  // The current document must be one that is listed, and having none is accepted only when the
  // list is empty.
  if (documents->current) {
    EXPECT_TRUE(std::ranges::any_of(documents->list, [&](const auto& d) { return d.id == *documents->current; }));
  } else {
    EXPECT_TRUE(documents->list.empty());
  }
}

}  // namespace
}  // namespace vq::commands::test
