/*
 * Stores either start-up outcome under its slot's own lock, held for one assignment.
 */
#include "vq/commands/app_state.h"

namespace vq::commands {

void install_engine(AppState& state, pdf::PdfEngine& engine) { *state.pdfium.lock() = &engine; }

void record_engine_failure(AppState& state, std::string reason) { *state.pdfium_error.lock() = std::move(reason); }

}  // namespace vq::commands
