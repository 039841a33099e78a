// What every hand selection goes through, whatever its command: its id from
// the document's counter, its place at the end of the document's
// selections, and the answer [analysis, [new ids]]; and the parts of a hand
// selection that the text, cell and zone commands share.
//
// add_manual_selections is called with the `documents` lock held;
// write_analysis_and_ids after it was released.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "documents.h"
#include "vq/commands/app_state.h"
#include "vq/commands/dispatcher.h"
#include "vq/detect/category.h"
#include "vq/records/analysis.h"

namespace vq::commands {

inline constexpr std::string_view kChosenByHand = "Sélectionné à la main";

struct NewSelections {
  std::string analysis_json;  // the document's analysis after the additions
  std::vector<std::string> ids;
};

// Drops the document's hand selections that `replaced` names, then gives
// each new selection, in order, the id "m<next_selection>" (the counter
// grows by one each time) and appends it; two equal selections are both
// kept. Answers the analysis of `scope`. A memory failure puts the
// selections and the counter back as they were and answers "Mémoire
// insuffisante pour traiter ce document.".
[[nodiscard]] std::expected<NewSelections, std::string> add_manual_selections(
    OpenDocument& document, std::vector<records::Detection> selections, AnalysisScope scope,
    const std::function<bool(const records::Detection&)>& replaced = {});

// The answer of the selection commands: [analysis, ["m1", …]], or the error.
[[nodiscard]] Answer write_analysis_and_ids(std::expected<NewSelections, std::string> made);

// A hand selection of `category` with its label, ticked, everything else
// empty or absent.
[[nodiscard]] records::Detection hand_selection(detect::Category category, std::string text, std::string reason,
                                                std::string key);

// "TEXTE:" and the comparison key of the text.
[[nodiscard]] std::string text_selection_key(std::string_view text);

}  // namespace vq::commands
