// Threads for the commands: a serial queue whose jobs run one at a time in
// arrival order on one thread of its own, and a task runner that hands each
// job to an idle worker or starts a new worker when none is idle, so no job
// ever waits behind another one.
//
// submit() may be called from any thread and never waits for a job. The
// destructors wait for every job submitted.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vq::commands {

using Job = std::move_only_function<void()>;

class SerialQueue {
 public:
  SerialQueue();
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;
  ~SerialQueue();

  void submit(Job job);
  // Blocks until every job submitted so far has ended.
  void wait_idle();

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> jobs_;
  bool running_job_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

class TaskRunner {
 public:
  TaskRunner() = default;
  TaskRunner(const TaskRunner&) = delete;
  TaskRunner& operator=(const TaskRunner&) = delete;
  ~TaskRunner();

  void submit(Job job);
  void wait_idle();
  // Workers started so far (for tests).
  [[nodiscard]] std::size_t workers();

 private:
  void work(Job first);

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> jobs_;
  std::size_t idle_ = 0;  // waiting workers not yet promised a queued job
  std::size_t busy_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace vq::commands
