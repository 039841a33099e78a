// A memory failure while a command holds a part of the state ends that
// command with a French answer, caught inside the lock's hold so that the
// lock stays usable and the other documents stay open; whatever the work
// changed before the failure is its own to put back.
//
// Any thread.
#pragma once

#include <expected>
#include <new>
#include <string>
#include <string_view>
#include <utility>

namespace vq::commands {

inline constexpr std::string_view kOutOfMemory = "Mémoire insuffisante pour traiter ce document.";

// Requires: `work` returns a std::expected<T, std::string>.
template <class Work>
[[nodiscard]] auto or_out_of_memory(Work&& work) -> decltype(work()) {
  try {
    return std::forward<Work>(work)();
  } catch (const std::bad_alloc&) {
    return std::unexpected(std::string(kOutOfMemory));
  }
}

}  // namespace vq::commands
