// Reaching the PDF engine from a command: the `pdfium` slot's lock, then the
// engine's session, or the answer that says why there is no engine.
//
// An EngineAccess is held on the thread that took it, for the command's
// engine calls only, and released before the command builds its answer.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "vq/commands/app_state.h"
#include "vq/pdf/engine.h"

namespace vq::commands {

inline constexpr std::string_view kEngineUnusable = "Moteur indisponible";
inline constexpr std::string_view kEngineMissing = "PDFium n'a pas pu être chargé.";

class EngineAccess {
 public:
  [[nodiscard]] pdf::EngineSession& session() { return session_; }

 private:
  friend std::expected<EngineAccess, std::string> take_engine(AppState& state);
  EngineAccess(Locked<pdf::PdfEngine*>::Guard slot, pdf::EngineSession session)
      : slot_(std::move(slot)), session_(std::move(session)) {}
  // The session, declared last, ends before the slot is released.
  Locked<pdf::PdfEngine*>::Guard slot_;
  pdf::EngineSession session_;
};

// The slot's lock and the engine's session; or "Moteur indisponible" when
// the slot's lock was left unusable, or "PDFium n'a pas pu être chargé."
// (with a blank line and "Détail : " and the kept reason when there is one)
// when no engine was bound.
// Requires: the caller holds no lock but, perhaps, `documents`.
[[nodiscard]] std::expected<EngineAccess, std::string> take_engine(AppState& state);

}  // namespace vq::commands

