// The steps every command uses on the open documents: the current one, the
// analysis an answer is made of, and the answer's JSON.
//
// current_document, detections_to_treat and document_analysis_json are called
// with the `documents` lock held; analysis_to_json after it was released.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vq/commands/app_state.h"
#include "vq/pipeline/pseudonym_numbering.h"
#include "vq/records/analysis.h"

namespace vq::commands {

inline constexpr std::string_view kNoDocument = "Aucun document ouvert.";

// The document whose id is `current`; "Aucun document ouvert." when there is
// none.
[[nodiscard]] std::expected<OpenDocument*, std::string> current_document(OpenDocuments& documents);

inline constexpr std::string_view kClosedDocument = "Document fermé.";

// The open document whose id is `doc`, "Document fermé." when it was closed;
// the current one when `doc` is absent. The page names the document of the
// tab a call was made for, so that a call that starts after a switch of tabs
// still acts on that tab's document.
[[nodiscard]] std::expected<OpenDocument*, std::string> named_or_current_document(OpenDocuments& documents,
                                                                                  std::optional<std::uint32_t> doc);

// The detections an export treats: the analysis' own followed by the hand
// selections, viewed where the document keeps them (never copied).
// Requires: the `documents` lock is held while the answer is used.
[[nodiscard]] pipeline::TreatedFindings detections_to_treat(const OpenDocument& document);

// The analysis as the answer's JSON, written into one growing buffer.
[[nodiscard]] std::string analysis_to_json(records::Analysis analysis);

// What an answer about an open document carries of its analysis: all of it,
// or, for a page that keeps the document's analysis and asks only for what a
// hand selection changes, an analysis whose detections are the document's
// hand selections, every other list empty (format and classification kept).
enum class AnalysisScope { whole, hand_selections };

// The answer's JSON of the document's analysis followed by its hand
// selections, written from the kept records themselves: a large document's
// analysis is never copied for an answer.
// Requires: the `documents` lock is held.
[[nodiscard]] std::string document_analysis_json(const OpenDocument& document, AnalysisScope scope);

class ArgumentReader;
// The scope an answer asks for with "selections_seules" (absent: whole).
[[nodiscard]] std::expected<AnalysisScope, std::string> read_analysis_scope(ArgumentReader& args);

}  // namespace vq::commands
