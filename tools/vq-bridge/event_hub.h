// Events for the page, kept in the order they were sent and handed to every
// subscriber (one per open event stream) from the point it subscribed.
//
// Safe to call from several threads.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vq::bridge {

struct Event {
  std::string name;
  std::string payload_json;
};

class EventHub {
 public:
  // Queues the event for every subscriber; never waits for one.
  void publish(std::string name, std::string payload_json) {
    {
      std::lock_guard lock(mutex_);
      if (closed_) return;
      events_.push_back(Event{std::move(name), std::move(payload_json)});
    }
    changed_.notify_all();
  }

  // The position a new subscriber starts from: events sent from now on.
  [[nodiscard]] std::size_t subscribe() {
    std::lock_guard lock(mutex_);
    ++subscribers_;
    return events_.size();
  }
  void unsubscribe() {
    std::lock_guard lock(mutex_);
    --subscribers_;
  }
  [[nodiscard]] std::size_t subscribers() {
    std::lock_guard lock(mutex_);
    return subscribers_;
  }

  // The event at `position`, waiting at most `wait` for it; nothing when
  // none came in time or the hub is closed (see closed()).
  [[nodiscard]] std::optional<Event> next(std::size_t position, std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, wait, [&] { return closed_ || position < events_.size(); });
    if (closed_ || position >= events_.size()) return std::nullopt;
    return events_[position];
  }

  [[nodiscard]] bool closed() {
    std::lock_guard lock(mutex_);
    return closed_;
  }

  // Ends every stream: waiting subscribers wake and find the hub closed.
  void close() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Event> events_;
  std::size_t subscribers_ = 0;
  bool closed_ = false;
};

}  // namespace vq::bridge
