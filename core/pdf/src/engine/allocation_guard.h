// The boundary between the engine's entry points and their callers for
// memory: an allocation that fails inside a whole-document call, in PDFium or
// in our own reading, ends that call with a French error instead of ending
// the process (and every other open document with it). Any thread.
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

}  // namespace vq::pdf
