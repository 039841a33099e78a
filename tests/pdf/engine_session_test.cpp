// The engine's session lock: held by one session at a time, carried by a
// move, released when its last owner goes. In a process of its own, since
// test::session() holds the lock for the rest of a process.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <type_traits>

#include "test_support.h"
#include "vq/pdf/engine.h"

namespace vq::pdf {
namespace {

static_assert(!std::is_copy_constructible_v<EngineSession> && std::is_nothrow_move_constructible_v<EngineSession>);

TEST(EngineSession, AMovedSessionKeepsTheLockUntilItsLastOwnerGoes) {
  PdfEngine& engine = test::engine();
  std::optional<EngineSession> first(engine.lock());
  EngineSession moved = std::move(*first);
  first.reset();  // what was moved from holds nothing to release

  std::atomic<bool> taken{false};
  std::thread other([&] {
    EngineSession second = engine.lock();
    taken = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(taken) << "another session started while one was held";
  { EngineSession released = std::move(moved); }
  other.join();
  EXPECT_TRUE(taken);
}

}  // namespace
}  // namespace vq::pdf
