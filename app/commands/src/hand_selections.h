// What every hand selection goes through, whatever its command: its id from
// the document's counter, its place at the end of the document's
// selections, and the answer [analysis, [new ids]]; and the parts of a hand
// selection that the text, cell and zone commands share.
//
// add_manual_selections is called with the `documents` lock held;
// write_analysis_and_ids after it was released.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "vq/commands/app_state.h"
#include "vq/detect/category.h"
#include "vq/records/analysis.h"

namespace vq::commands {

inline constexpr std::string_view kChosenByHand = "Sélectionné à la main";

struct NewSelections {
  records::Analysis analysis;  // current_analysis after the additions
  std::vector<std::string> ids;
};

// Gives each selection, in order, the id "m<next_selection>" (the counter
// grows by one each time) and appends it to the document's selections; two
// equal selections are both kept.
[[nodiscard]] NewSelections add_manual_selections(OpenDocument& document, std::vector<records::Detection> selections);

// The answer of the selection commands: [analysis, ["m1", …]].
[[nodiscard]] std::string write_analysis_and_ids(const NewSelections& made);

// A hand selection of `category` with its label, ticked, everything else
// empty or absent.
[[nodiscard]] records::Detection hand_selection(detect::Category category, std::string text, std::string reason,
                                                std::string key);

// "TEXTE:" and the comparison key of the text.
[[nodiscard]] std::string text_selection_key(std::string_view text);

}  // namespace vq::commands
