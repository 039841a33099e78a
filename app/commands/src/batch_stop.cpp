// The stop of a batch: only the flag, stored at once on the caller's thread,
// so that it works while the batch and any other command run.
#include "commands.h"

namespace vq::commands {

Answer arreter_lot(CommandContext& context, Arguments&) {
  context.state.batch_stop.store(true, std::memory_order_relaxed);
  return std::string(kNullAnswer);
}

}  // namespace vq::commands
