// Text recognition of rendered pages on worker threads, so that a scanned
// document is read on several cores: the pages are rendered one after the
// other under the engine's lock, and recognised here, outside it, each
// worker with a Tesseract of its own (Tesseract is safe to run in parallel
// as long as no two threads share an instance). A worker runs libtesseract's
// OpenMP in its own thread only: its teams would fight the other workers for
// the same cores, and on a busy machine made one page many times slower.
//
// A recogniser given with use_recogniser stands in for Tesseract; it is
// called by one worker at a time, for the pages in the order they came.
//
// Thread-safe: any thread may submit; results come back through futures.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <expected>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "poppler/poppler_reading.h"
#include "vq/pdf/recogniser.h"

namespace vq::pdf {

using Recognised = std::expected<std::vector<OcrLine>, std::string>;

class RecognitionWorkers {
 public:
  RecognitionWorkers() = default;
  // Lets the queued pages be recognised, then ends the workers.
  ~RecognitionWorkers();
  RecognitionWorkers(const RecognitionWorkers&) = delete;
  RecognitionWorkers& operator=(const RecognitionWorkers&) = delete;

  // Queues the page; the workers start on the first page. The error is the
  // recogniser's French detail; a failed allocation comes back as
  // std::bad_alloc from the future.
  [[nodiscard]] std::future<Recognised> submit(GreyImage image, int dots_per_inch);

  // How many pages are recognised at once: the cores this process may run
  // on, at most kMostWorkers (each Tesseract holds its models).
  [[nodiscard]] std::size_t worker_count() const { return worker_count_; }

  // Replaces the recogniser (null: Tesseract). Waits for the queued pages,
  // then ends the workers, and with them their Tesseracts; they start again
  // on the next page.
  void use_recogniser(std::shared_ptr<TextRecogniser> recogniser);

  static constexpr std::size_t kMostWorkers = 8;

 private:
  struct Job {
    GreyImage image;
    int dots_per_inch = 0;
    std::promise<Recognised> promise;
  };

  void work();
  Recognised recognise(const Job& job, TextRecogniser* given, std::unique_ptr<TextRecogniser>& own);
  void stop_workers();  // Requires: control_ is held.

  const std::size_t worker_count_ = available_cores();
  [[nodiscard]] static std::size_t available_cores();

  std::mutex control_;  // starting and stopping the workers
  std::vector<std::thread> workers_;

  std::mutex queue_mutex_;
  std::condition_variable queued_;
  std::deque<Job> queue_;
  bool stopping_ = false;

  std::mutex given_mutex_;  // held by the one worker using the given recogniser
  std::shared_ptr<TextRecogniser> given_;  // changed only while no worker runs
};

}  // namespace vq::pdf
