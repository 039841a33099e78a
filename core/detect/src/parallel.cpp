#include "vq/detect/parallel.h"

#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace vq::detect {
namespace {

// Beyond this, more threads mostly contend for memory and the allocator.
constexpr std::size_t kMaxThreads = 8;

std::size_t usable_cores() {
  std::size_t cores = std::max(1U, std::thread::hardware_concurrency());
  // A process pinned to fewer cores (taskset, a container's quota) gains
  // nothing from threads it cannot run at once.
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    cores = std::min(cores, static_cast<std::size_t>(std::max(1, CPU_COUNT(&set))));
  }
  return cores;
}

}  // namespace

std::size_t thread_count_for(std::size_t work, std::size_t grain) {
  static const std::size_t cores = std::min(usable_cores(), kMaxThreads);
  return std::clamp<std::size_t>(work / grain, 1, cores);
}

void parallel_for(std::size_t count, std::size_t chunk, std::size_t threads,
                  const std::function<void(std::size_t begin, std::size_t end)>& body) {
  const std::size_t ranges = (count + chunk - 1) / chunk;
  threads = std::min(threads, ranges);
  if (threads <= 1) {
    for (std::size_t begin = 0; begin < count; begin += chunk) body(begin, std::min(count, begin + chunk));
    return;
  }

  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::mutex failure_mutex;
  std::size_t failed_range = ranges;
  std::exception_ptr failure;
  const auto work = [&] {
    while (!failed.load(std::memory_order_relaxed)) {
      const std::size_t range = next.fetch_add(1, std::memory_order_relaxed);
      if (range >= ranges) return;
      const std::size_t begin = range * chunk;
      try {
        body(begin, std::min(count, begin + chunk));
      } catch (...) {
        const std::lock_guard lock(failure_mutex);
        if (range < failed_range) {
          failed_range = range;
          failure = std::current_exception();
        }
        failed.store(true, std::memory_order_relaxed);
      }
    }
  };

  std::vector<std::thread> helpers;
  try {
    helpers.reserve(threads - 1);
    for (std::size_t i = 1; i < threads; ++i) helpers.emplace_back(work);
  } catch (const std::system_error&) {
    // Fewer threads than asked: the ones started and the caller share it all.
  } catch (const std::bad_alloc&) {
  }
  work();
  for (std::thread& helper : helpers) helper.join();
  if (failure) std::rethrow_exception(failure);
}

void prefault_pages(void* begin, std::size_t bytes, std::size_t threads) {
#ifdef MADV_POPULATE_WRITE
  static const auto page = static_cast<std::uintptr_t>(std::max(1L, sysconf(_SC_PAGESIZE)));
  // Asked for in one go, and about what a thread should have at least.
  constexpr std::size_t kBytesPerRange = std::size_t{2} << 20;
  if (bytes == 0) return;
  const auto first = reinterpret_cast<std::uintptr_t>(begin) / page * page;
  const auto end = (reinterpret_cast<std::uintptr_t>(begin) + bytes + page - 1) / page * page;
  parallel_for(end - first, kBytesPerRange, threads, [&](std::size_t from, std::size_t to) {
    // Refused (an older system): the pages come when written, as always.
    static_cast<void>(madvise(reinterpret_cast<void*>(first + from), to - from, MADV_POPULATE_WRITE));
  });
#else
  static_cast<void>(begin);
  static_cast<void>(bytes);
  static_cast<void>(threads);
#endif
}

void hand_back_freed_memory() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

}  // namespace vq::detect
