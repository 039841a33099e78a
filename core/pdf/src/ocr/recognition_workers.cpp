#include "ocr/recognition_workers.h"

#include <omp.h>
#include <sched.h>

#include <algorithm>

#include "ocr/tesseract_recogniser.h"

namespace vq::pdf {

std::size_t RecognitionWorkers::available_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::size_t cores = 0;
  // The cores this process may use (taskset, cgroups), not those the machine has.
  if (sched_getaffinity(0, sizeof set, &set) == 0) cores = static_cast<std::size_t>(CPU_COUNT(&set));
  if (cores == 0) cores = std::thread::hardware_concurrency();
  return std::clamp<std::size_t>(cores, 1, kMostWorkers);
}

RecognitionWorkers::~RecognitionWorkers() {
  std::lock_guard control(control_);
  stop_workers();
}

void RecognitionWorkers::stop_workers() {
  {
    std::lock_guard lock(queue_mutex_);
    stopping_ = true;
  }
  queued_.notify_all();
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();
  std::lock_guard lock(queue_mutex_);
  stopping_ = false;
}

std::future<Recognised> RecognitionWorkers::submit(GreyImage image, int dots_per_inch) {
  Job job{std::move(image), dots_per_inch, {}};
  std::future<Recognised> result = job.promise.get_future();
  std::lock_guard control(control_);
  if (workers_.empty()) {
    workers_.reserve(worker_count_);
    for (std::size_t i = 0; i < worker_count_; ++i) workers_.emplace_back([this] { work(); });
  }
  {
    std::lock_guard lock(queue_mutex_);
    queue_.push_back(std::move(job));
  }
  queued_.notify_one();
  return result;
}

void RecognitionWorkers::use_recogniser(std::shared_ptr<TextRecogniser> recogniser) {
  std::lock_guard control(control_);
  stop_workers();
  // No worker runs now, so none reads the recogniser while it changes. The
  // one replaced, if any, is released here.
  given_.swap(recogniser);
}

Recognised RecognitionWorkers::recognise(const Job& job, TextRecogniser* given,
                                         std::unique_ptr<TextRecogniser>& own) {
  const PageImage image{job.image.pixels, job.image.width, job.image.height, job.image.width, job.dots_per_inch};
  if (given != nullptr) return given->recognise(image);
  if (!own) {
    auto made = make_tesseract_recogniser();
    // No Tesseract is kept after a failure: the next page tries again.
    if (!made) return std::unexpected(made.error());
    own = std::move(*made);
  }
  return own->recognise(image);
}

void RecognitionWorkers::work() {
  // OpenMP's settings are per thread: this worker's parallel regions, the
  // LSTM's included, run in this thread alone.
  omp_set_num_threads(1);
  omp_set_max_active_levels(0);
  std::unique_ptr<TextRecogniser> own;
  // The given recogniser changes only while no worker runs.
  TextRecogniser* const given = given_.get();
  for (;;) {
    // A given recogniser reads one page at a time, in the order the pages
    // came: the worker that takes a page keeps it to itself until it is read.
    std::unique_lock one_at_a_time(given_mutex_, std::defer_lock);
    if (given != nullptr) one_at_a_time.lock();
    Job job;
    {
      std::unique_lock lock(queue_mutex_);
      queued_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, and nothing left to read
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    try {
      job.promise.set_value(recognise(job, given, own));
    } catch (...) {
      job.promise.set_exception(std::current_exception());
    }
  }
}

}  // namespace vq::pdf
