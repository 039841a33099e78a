/*
 * Runs jobs on background threads, either one by one or each on a free worker. In both classes one
 * mutex guards the state and one condition variable serves workers and waiters alike, hence
 * notify_all throughout. Jobs run with the mutex released, so they may submit further jobs.
 */
#include "task_runner.h"

namespace vq::commands {

// `thread_` is declared last, so everything run() touches is built before the thread starts.
SerialQueue::SerialQueue() : thread_([this] { run(); }) {}

SerialQueue::~SerialQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void SerialQueue::submit(Job job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  changed_.notify_all();
}

void SerialQueue::wait_idle() {
  std::unique_lock lock(mutex_);
  // A job leaves the queue before it runs, so an empty queue alone does not mean idle.
  changed_.wait(lock, [&] { return jobs_.empty() && !running_job_; });
}

void SerialQueue::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
    // Jobs already accepted still run when the queue is being destroyed.
    if (jobs_.empty()) return;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    running_job_ = true;
    lock.unlock();
    job();
    // Destroys what the job captured before the queue can report idle, and outside the lock.
    job = nullptr;
    lock.lock();
    running_job_ = false;
    changed_.notify_all();
  }
}

TaskRunner::~TaskRunner() {
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return jobs_.empty() && busy_ == 0; });
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void TaskRunner::submit(Job job) {
  std::unique_lock lock(mutex_);
  ++busy_;
  if (idle_ > 0) {
    // The worker is claimed here, not when it wakes: with one idle, two quick submits queue the
    // first job and start a thread for the second.
    --idle_;
    jobs_.push_back(std::move(job));
    lock.unlock();
    changed_.notify_all();
    return;
  }
  threads_.emplace_back([this, first = std::move(job)]() mutable { work(std::move(first)); });
}

void TaskRunner::wait_idle() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return busy_ == 0; });
}

std::size_t TaskRunner::workers() {
  std::lock_guard lock(mutex_);
  return threads_.size();
}

void TaskRunner::work(Job first) {
  Job job = std::move(first);
  std::unique_lock lock(mutex_);
  for (;;) {
    lock.unlock();
    job();
    job = nullptr;
    lock.lock();
    --busy_;
    ++idle_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
    if (jobs_.empty()) return;
    job = std::move(jobs_.front());
    jobs_.pop_front();
  }
}

}  // namespace vq::commands
