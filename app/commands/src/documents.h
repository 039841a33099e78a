// The steps every command uses on the open documents: the current one, the
// analysis an answer is made of, and the answer's JSON.
//
// current_document and current_analysis are called with the `documents`
// lock held; analysis_to_json after it was released.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "vq/commands/app_state.h"
#include "vq/records/analysis.h"

namespace vq::commands {

inline constexpr std::string_view kNoDocument = "Aucun document ouvert.";

// The document whose id is `current`; "Aucun document ouvert." when there is
// none.
[[nodiscard]] std::expected<OpenDocument*, std::string> current_document(OpenDocuments& documents);

// A copy of the document's analysis whose detections are followed by copies
// of its hand selections, in the order added. The kept analysis is never
// handed out.
[[nodiscard]] records::Analysis current_analysis(const OpenDocument& document);

// The analysis as the answer's JSON, written into one growing buffer.
[[nodiscard]] std::string analysis_to_json(records::Analysis analysis);

}  // namespace vq::commands
