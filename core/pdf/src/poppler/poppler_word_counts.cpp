/*
 * Counts words page by page on a background thread and hands the counts to callers who wait for
 * them. The thread appends to a vector under a mutex and signals after each page; readers sleep
 * until their page is there or counting has ended.
 */
#include "poppler/poppler_word_counts.h"

#include <new>

#include "analysis/reading_comparison.h"

namespace vq::pdf {

PopplerWordCounts::PopplerWordCounts(const PopplerDocument& document)
    : document_(document),
      page_count_(document.page_count()),
      thread_([this](const std::stop_token& stop) { count_pages(stop); }) {}

PopplerWordCounts::~PopplerWordCounts() {
  thread_.request_stop();
  if (thread_.joinable()) thread_.join();
}

void PopplerWordCounts::count_pages(const std::stop_token& stop) {
  bool out_of_memory = false;
  try {
    // A page count of -1 becomes 0 here; cast directly, it would ask for an enormous reservation.
    counts_.reserve(static_cast<std::size_t>(page_count_ > 0 ? page_count_ : 0));
    for (int index = 0; index < page_count_ && !stop.stop_requested(); ++index) {
      // Read before taking the mutex, so pages already counted stay available during a slow one.
      const std::size_t words = word_count(document_.page_text(index));
      std::lock_guard lock(mutex_);
      counts_.push_back(words);
      counted_.notify_all();
    }
  } catch (const std::bad_alloc&) {
    out_of_memory = true;
  }
  // Reached after the last page, a stop or a failed allocation alike, so no waiter sleeps on.
  std::lock_guard lock(mutex_);
  out_of_memory_ = out_of_memory;
  done_ = true;
  counted_.notify_all();
}

std::size_t PopplerWordCounts::words_of(int index) {
  const auto wanted = static_cast<std::size_t>(index);
  std::unique_lock lock(mutex_);
  // Counts arrive in page order, so page 3 is ready once four are stored.
  counted_.wait(lock, [&] { return counts_.size() > wanted || done_; });
  if (counts_.size() > wanted) return counts_[wanted];
  // Only running out of memory stops the count short of a page asked for.
  throw std::bad_alloc();
}

void PopplerWordCounts::wait_until_done() {
  std::unique_lock lock(mutex_);
  counted_.wait(lock, [&] { return done_; });
}

}  // namespace vq::pdf
