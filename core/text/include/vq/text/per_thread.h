// An object of each thread's own, made on the thread's first `get` and
// destroyed when that thread ends: what a `thread_local` object with a
// destructor would be, for the work threads of an analysis or an export,
// which may start while memory runs out. The C library records each such
// object's destructor as it is first used and, when it finds no memory for
// the record, aborts the whole process (and every document open in it);
// `get` throws std::bad_alloc instead, which the commands answer in French.
//
// Meant for a static that lives as long as the process: it is trivially
// destroyed, so that a thread ending late still finds its key. The main
// thread's object is not destroyed; the system takes it back with the
// process. Any thread may call `get`.
#pragma once

#include <pthread.h>

#include <memory>
#include <new>

namespace vq::text {

template <typename T>
class PerThread {
 public:
  // Throws std::bad_alloc where the system has no key left to give.
  PerThread() {
    if (pthread_key_create(&key_, +[](void* value) { delete static_cast<T*>(value); }) != 0) throw std::bad_alloc();
  }
  PerThread(const PerThread&) = delete;
  PerThread& operator=(const PerThread&) = delete;

  // This thread's object. Throws std::bad_alloc when it cannot be made or
  // kept.
  [[nodiscard]] T& get() {
    if (void* value = pthread_getspecific(key_)) return *static_cast<T*>(value);
    auto made = std::make_unique<T>();
    if (pthread_setspecific(key_, made.get()) != 0) throw std::bad_alloc();
    return *made.release();
  }

 private:
  pthread_key_t key_{};
};

}  // namespace vq::text
