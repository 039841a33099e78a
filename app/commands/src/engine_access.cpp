/*
 * Takes the `pdfium` slot first and the engine's session second, and returns both in one object,
 * or the reason there is no engine.
 */
#include "engine_access.h"

namespace vq::commands {

std::expected<EngineAccess, std::string> take_engine(AppState& state) {
  auto slot = state.pdfium.lock_if_usable();
  if (!slot) return std::unexpected(std::string(kEngineUnusable));
  if (**slot == nullptr) {
    std::string reason;
    if (auto error = state.pdfium_error.lock_if_usable()) reason = **error;
    // The reason is already copied, so the slot is freed before the message is built.
    slot.reset();
    std::string message(kEngineMissing);
    if (!reason.empty()) message += "\n\nDétail : " + reason;
    return std::unexpected(std::move(message));
  }
  pdf::EngineSession session = (**slot)->lock();
  return EngineAccess(std::move(*slot), std::move(session));
}

}  // namespace vq::commands
