// The names of the application state's locks and the checks of the order in
// which a thread takes them (the order itself is written up in locked.h).
// Builds with VQ_LOCK_ORDER_CHECKS record, per thread, the locks it holds;
// other builds check nothing.
//
// Any thread; each call concerns the calling thread's own locks.
#pragma once

#include <cstdint>
#include <string_view>

namespace vq::commands {

enum class LockName : std::uint8_t { documents, pdfium, pdfium_error, output_table, restore_table, pseudonym_memory };

[[nodiscard]] std::string_view lock_name(LockName name);

namespace lock_order {
// Called before waiting for `name` and after releasing it.
void acquiring(LockName name);
void released(LockName name);
// Stops the process: `name` was left unusable by a guard unwound by an
// exception.
[[noreturn]] void unusable(LockName name);
}  // namespace lock_order

}  // namespace vq::commands
