// The boundary between the engine's entry points and their callers for
// memory: an allocation that fails inside a whole-document call, in PDFium or
// in our own reading, ends that call with a French error instead of ending
// the process (and every other open document with it); and the memory such
// a call freed, given back. Any thread.
#pragma once

#include <expected>
#include <new>
#include <string>
#include <utility>

namespace vq::pdf {

inline constexpr std::string_view kOutOfMemory = "Mémoire insuffisante pour traiter ce document.";

// Requires: `work` returns a std::expected<T, std::string>.
template <class Work>
[[nodiscard]] auto without_allocation_failure(Work&& work) -> decltype(work()) {
  try {
    return std::forward<Work>(work)();
  } catch (const std::bad_alloc&) {
    return std::unexpected(std::string(kOutOfMemory));
  }
}

// Gives back to the system the free memory the allocator keeps, in every
// arena. A whole-document step frees, once done, tens of megabytes in small
// pieces all over the heap; kept, they would lie beside the next step's own
// allocations and add to the process's peak.
void hand_back_freed_memory();

}  // namespace vq::pdf
