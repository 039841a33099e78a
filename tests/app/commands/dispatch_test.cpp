// Which thread runs what: main commands one at a time in arrival order on
// the command thread, tasks beside them, the batch's stop at once.
#include <gtest/gtest.h>

#include "command_harness.h"
#include "command_table.h"

namespace vq::commands::test {
namespace {

TEST(Dispatch, ThirtyNamesSeventeenOnTheCommandThreadThirteenTasks) {
  // Every row that is not a task lands in the first tally. The stop command, which runs at once,
  // is therefore one of the 17.
  std::size_t main = 0, tasks = 0;
  for (const CommandRow& row : command_table()) {
    (row.runs == RunsOn::task ? tasks : main) += 1;
    // Compares addresses, not names: the lookup must return this very row, so a name entered twice
    // would fail for one of its rows.
    EXPECT_EQ(find_command(row.name), &row);
  }
  EXPECT_EQ(main, 17u);
  EXPECT_EQ(tasks, 13u);
  EXPECT_EQ(find_command("arreter_lot")->runs, RunsOn::immediate);
}

TEST(Dispatch, UnknownNamesAreNotHandled) {
  Harness h(Engine::none);
  // Names match exactly: another case, a trailing blank or an empty name is refused, and the
  // callback is dropped without being called.
  for (const char* name : {"Profils", "profils ", "", "inconnue"}) {
    bool called = false;
    EXPECT_FALSE(h.dispatcher.invoke(name, Arguments{}, [&](Answer) { called = true; })) << name;
    EXPECT_FALSE(called) << name;
  }
}

TEST(Dispatch, MainCommandWaitingForDocumentsDelaysOnlyTheNextMainCommand) {
  Harness h(Engine::none);
  // Held in an optional so that the test can release the lock at a chosen moment. Until then,
  // activer_document cannot get past it.
  auto documents = std::make_optional(h.state.documents.lock());
  auto blocked = h.send("activer_document", R"({"id":1})");
  // Sent second on purpose: it waits only because main commands run in arrival order.
  auto behind = h.send("profils");
  // A task and the stop answer while the command thread waits.
  EXPECT_EQ(h.call("exporter").error(), "command `exporter`: missing argument `ids`");
  EXPECT_EQ(h.call("arreter_lot"), "null");
  EXPECT_TRUE(h.state.batch_stop.load());
  EXPECT_EQ(blocked.wait_for(100ms), std::future_status::timeout);
  EXPECT_EQ(behind.wait_for(100ms), std::future_status::timeout);
  documents.reset();
  // No document was opened, so once the lock is free the command runs and finds id 1 closed.
  EXPECT_EQ(blocked.get().error(), "Document fermé.");
  EXPECT_TRUE(behind.get());
}

TEST(DispatchDeathTest, GuardUnwoundByAnExceptionLeavesItsLockUnusable) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  AppState state;
  // Leaving by an exception while the guard is held marks the lock for good. lock_if_usable() then
  // reports this as an empty value, while lock() ends the process and names the lock.
  try {
    auto slot = state.pdfium.lock();
    throw std::runtime_error("panne");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(state.pdfium.lock_if_usable().has_value());
  try {
    auto documents = state.documents.lock();
    throw std::runtime_error("panne");
  } catch (const std::runtime_error&) {
  }
  EXPECT_DEATH(static_cast<void>(state.documents.lock()), "Verrou inutilisable : « documents »");
}

TEST(DispatchDeathTest, LockOrderBreachStopsNamingBothLocks) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The last case uses two separate locks with the same name, which shows that the check goes by
  // name and also refuses taking one name twice.
  struct Case {
    LockName first;
    LockName second;
    const char* message;
  } cases[] = {
      {LockName::pdfium, LockName::documents, "« documents » demandé alors que « pdfium » est tenu"},
      {LockName::output_table, LockName::pseudonym_memory,
       "« pseudonym_memory » demandé alors que « output_table » est tenu"},
      {LockName::pdfium, LockName::output_table, "« output_table » demandé alors que « pdfium » est tenu"},
      {LockName::documents, LockName::restore_table, "« restore_table » demandé alors que « documents » est tenu"},
      {LockName::documents, LockName::documents, "« documents » demandé alors que « documents » est tenu"},
  };
  for (const Case& c : cases) {
    // The locks are built inside the statement, so they are taken only in the process that is
    // meant to die.
    EXPECT_DEATH(
        {
          Locked<int> a(c.first);
          Locked<int> b(c.second);
          auto held = a.lock();
          auto second = b.lock();
        },
        c.message);
  }
  // The order allowed goes through.
  AppState state;
  // The permitted order: documents first, then the engine slot, then its error. The inner scope
  // must end before output_table is taken, since asking for it while pdfium is held is one of the
  // refused cases.
  auto documents = state.documents.lock();
  {
    auto slot = state.pdfium.lock();
    auto error = state.pdfium_error.lock();
  }
  { auto table = state.output_table.lock(); }
  { auto memory = state.pseudonym_memory.lock(); }
}

}  // namespace
}  // namespace vq::commands::test
