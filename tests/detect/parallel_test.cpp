// The spreading of independent items over threads: every item once, whatever
// the number of threads and ranges; a failure on any thread reaches the caller.
#include "vq/detect/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace vq::detect {
namespace {

TEST(ParallelFor, EveryItemOnceInRangesOfAtMostTheChunk) {
  struct Case {
    std::size_t count;
    std::size_t chunk;
    std::size_t threads;
    const char* why;
  } cases[] = {
      {0, 4, 4, "no item: no call"},
      {1, 4, 4, "one item, one range"},
      {10, 3, 1, "one thread: the last range is short"},
      {1000, 7, 4, "many ranges on several threads"},
      {5, 1, 16, "more threads than ranges"},
  };
  for (const Case& c : cases) {
    std::vector<std::atomic<int>> seen(c.count);
    std::atomic<std::size_t> calls{0};
    std::atomic<bool> too_long{false};
    parallel_for(c.count, c.chunk, c.threads, [&](std::size_t begin, std::size_t end) {
      ++calls;
      if (end <= begin || end - begin > c.chunk) too_long = true;
      for (std::size_t i = begin; i < end; ++i) ++seen[i];
    });
    EXPECT_EQ(calls.load(), (c.count + c.chunk - 1) / c.chunk) << c.why;
    EXPECT_FALSE(too_long.load()) << c.why;
    for (std::size_t i = 0; i < c.count; ++i) EXPECT_EQ(seen[i].load(), 1) << c.why << ", item " << i;
  }
}

TEST(ParallelFor, OneThreadRunsOnTheCallersThreadInOrder) {
  const std::thread::id caller = std::this_thread::get_id();
  std::vector<std::size_t> order;
  parallel_for(9, 2, 1, [&](std::size_t begin, std::size_t end) {
    EXPECT_EQ(std::this_thread::get_id(), caller);
    for (std::size_t i = begin; i < end; ++i) order.push_back(i);
  });
  EXPECT_EQ(order, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

// The exception of the earliest range that throws, whichever thread ran it
// and whichever threw first; its type kept (the analyses answer a memory
// failure by its own message).
TEST(ParallelFor, TheEarliestFailureReachesTheCaller) {
  for (const std::size_t threads : {std::size_t{1}, std::size_t{4}}) {
    try {
      parallel_for(100, 1, threads, [&](std::size_t begin, std::size_t) {
        if (begin == 70) throw std::runtime_error("range 70");
        if (begin == 30) throw std::bad_alloc();
      });
      ADD_FAILURE() << "nothing thrown on " << threads << " threads";
    } catch (const std::bad_alloc&) {
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what() << " on " << threads << " threads";
    }
  }
}

// The pages are asked for whole, those shared with the bytes around
// included: not one byte of the range or around it changes.
TEST(PrefaultPages, NoByteChangesInOrAroundTheRange) {
  struct Case {
    std::size_t offset;
    std::size_t bytes;
  };
  const Case cases[] = {{0, 0}, {1, 1}, {100, 4096}, {4095, 2}, {3, (std::size_t{5} << 20) + 7}};
  for (const Case& c : cases) {
    std::vector<unsigned char> memory((std::size_t{6} << 20) + 64);
    for (std::size_t i = 0; i < memory.size(); ++i) memory[i] = static_cast<unsigned char>(i * 7 + 1);
    const std::vector<unsigned char> before = memory;
    prefault_pages(memory.data() + c.offset, c.bytes, 4);
    EXPECT_TRUE(memory == before) << c.offset << " + " << c.bytes;
  }
}

TEST(ThreadCount, AtLeastOneAndNeverMoreThanTheWorkAllows) {
  EXPECT_EQ(thread_count_for(0, 100), 1U);
  EXPECT_EQ(thread_count_for(99, 100), 1U);
  EXPECT_LE(thread_count_for(250, 100), 2U);
  EXPECT_GE(thread_count_for(1'000'000, 1), 1U);
  EXPECT_LE(thread_count_for(1'000'000, 1), std::max(1U, std::thread::hardware_concurrency()));
}

}  // namespace
}  // namespace vq::detect
