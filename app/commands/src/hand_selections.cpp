/*
 * Adds hand-made selections to a document as one step that either completes or is undone, and
 * joins the resulting analysis and new ids into one JSON answer. Ids come from a counter kept in
 * the document, so the selections and the counter must be restored together.
 */
#include "hand_selections.h"

#include "documents.h"
#include "out_of_memory.h"
#include "vq/records/json.h"
#include "vq/text/unicode.h"

namespace vq::commands {

std::expected<NewSelections, std::string> add_manual_selections(
    OpenDocument& document, std::vector<records::Detection> selections, AnalysisScope scope,
    const std::function<bool(const records::Detection&)>& replaced) {
  // The hand selections are few: a copy of them is the way back.
  std::vector<records::Detection> before;
  // Tells whether `before` holds the real list. If memory runs out during that copy, the document
  // is still untouched, and restoring from `before` would empty it.
  bool saved = false;
  const std::uint64_t next_before = document.next_selection;
  auto made = or_out_of_memory([&]() -> std::expected<NewSelections, std::string> {
    before = document.selections;
    saved = true;
    if (replaced) std::erase_if(document.selections, replaced);
    NewSelections added;
    added.ids.reserve(selections.size());
    document.selections.reserve(document.selections.size() + selections.size());
    for (records::Detection& selection : selections) {
      // With the counter at 4, two selections become "m4" and "m5" and the counter ends at 6.
      selection.id = "m" + std::to_string(document.next_selection++);
      added.ids.push_back(selection.id);
      document.selections.push_back(std::move(selection));
    }
    // Built last so that it includes the additions, and inside the guarded block so that a failure
    // here also undoes them.
    added.analysis_json = document_analysis_json(document, scope);
    return added;
  });
  if (!made && saved) {
    // Moving the saved list back needs no new memory, which matters just after running out of it.
    document.selections = std::move(before);
    document.next_selection = next_before;
  }
  return made;
}

Answer write_analysis_and_ids(std::expected<NewSelections, std::string> made) {
  if (!made) return std::unexpected(std::move(made.error()));
  return or_out_of_memory([&]() -> Answer {
    records::JsonWriter ids;
    ids.begin_array();
    for (const std::string& id : made->ids) ids.string(id);
    ids.end_array();
    // The analysis' text becomes the answer in place: a large one is not
    // copied again.
    std::string answer = std::move(made->analysis_json);
    // Wraps the analysis A step by step: "[A", then "[A,", then the ids and the closing bracket,
    // as in [A,["m4","m5"]].
    answer.insert(answer.begin(), '[');
    answer += ',';
    answer += ids.take();
    answer += ']';
    return answer;
  });
}

records::Detection hand_selection(detect::Category category, std::string text, std::string reason, std::string key) {
  records::Detection d;
  d.text = std::move(text);
  d.category = category;
  d.reason = std::move(reason);
  d.key = std::move(key);
  d.enabled = true;
  return d;
}

std::string text_selection_key(std::string_view text) {
  return std::string(detect::category_prefix(detect::Category::manuel)) + ":" + text::match_key(text);
}

}  // namespace vq::commands
