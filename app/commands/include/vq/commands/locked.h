// A value behind a lock of its own, reached only through a Guard that proves
// the lock is held, and the order in which the application state's locks may
// be taken.
//
// Order: documents, then pdfium, then pdfium_error. output_table,
// restore_table and pseudonym_memory are each taken alone: never two of them
// at once, never with pdfium; output_table and pseudonym_memory may be taken
// while documents is held. Builds with VQ_LOCK_ORDER_CHECKS record the locks
// each thread holds and stop the process, naming both locks, when one is
// asked for out of order (or twice).
//
// A guard unwound by an exception leaves its lock unusable: the value may be
// half changed. Asking for an unusable lock stops the process, except where
// the caller asks with lock_if_usable() and answers the user itself (the
// engine's slot, its error text).
//
// Any thread may take a lock; a Guard is released on the thread that took it.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

#include "vq/commands/lock_order.h"

namespace vq::commands {

template <typename T>
class Locked {
 public:
  class Guard {
   public:
    Guard(Guard&& other) noexcept
        : owner_(std::exchange(other.owner_, nullptr)), lock_(std::move(other.lock_)), exceptions_(other.exceptions_) {}
    Guard& operator=(Guard&&) = delete;
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard() {
      if (owner_ == nullptr) return;
      if (std::uncaught_exceptions() > exceptions_) owner_->unusable_.store(true);
      lock_.unlock();
      lock_order::released(owner_->name_);
    }

    [[nodiscard]] T& operator*() const { return owner_->value_; }
    [[nodiscard]] T* operator->() const { return &owner_->value_; }

   private:
    friend class Locked;
    Guard(Locked& owner, std::unique_lock<std::mutex> lock)
        : owner_(&owner), lock_(std::move(lock)), exceptions_(std::uncaught_exceptions()) {}
    Locked* owner_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_;
  };

  explicit Locked(LockName name) : name_(name) {}
  Locked(LockName name, T value) : name_(name), value_(std::move(value)) {}
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

  // Waits for the lock. An unusable lock is a broken invariant: the process
  // stops.
  [[nodiscard]] Guard lock() {
    auto guard = lock_if_usable();
    if (!guard) lock_order::unusable(name_);
    return std::move(*guard);
  }

  // Waits for the lock; nothing when it is unusable.
  [[nodiscard]] std::optional<Guard> lock_if_usable() {
    lock_order::acquiring(name_);
    std::unique_lock lock(mutex_);
    if (unusable_.load()) {
      lock.unlock();
      lock_order::released(name_);
      return std::nullopt;
    }
    return Guard(*this, std::move(lock));
  }

  [[nodiscard]] LockName name() const { return name_; }

 private:
  LockName name_;
  std::mutex mutex_;
  std::atomic<bool> unusable_{false};
  T value_{};
};

}  // namespace vq::commands
