#include "vq/text/per_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace vq::text {
namespace {

std::atomic<int> g_made{0};
std::atomic<int> g_destroyed{0};

struct Counted {
  Counted() { ++g_made; }
  ~Counted() { ++g_destroyed; }
  Counted(const Counted&) = delete;
  Counted& operator=(const Counted&) = delete;
};

// The analysis starts threads for every document: an object a thread made
// must go with it, or each analysis would leave its threads' objects behind.
TEST(PerThread, EachThreadHasItsOwnObjectGoneWhenTheThreadEnds) {
  static PerThread<Counted> objects;
  std::vector<const Counted*> first(3), second(3);
  std::vector<std::thread> threads;
  for (std::size_t k = 0; k < 3; ++k)
    threads.emplace_back([&, k] {
      first[k] = &objects.get();
      second[k] = &objects.get();
    });
  for (std::thread& thread : threads) thread.join();
  // One object a thread, whichever address each got (a later thread's may
  // take the room of an earlier one's).
  for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(first[k], second[k]) << k;
  EXPECT_EQ(g_made.load(), 3);
  EXPECT_EQ(g_destroyed.load(), 3);
}

}  // namespace
}  // namespace vq::text
