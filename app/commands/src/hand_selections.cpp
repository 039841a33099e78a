#include "hand_selections.h"

#include "documents.h"
#include "vq/records/json.h"
#include "vq/text/unicode.h"

namespace vq::commands {

NewSelections add_manual_selections(OpenDocument& document, std::vector<records::Detection> selections) {
  NewSelections made;
  made.ids.reserve(selections.size());
  document.selections.reserve(document.selections.size() + selections.size());
  for (records::Detection& selection : selections) {
    selection.id = "m" + std::to_string(document.next_selection++);
    made.ids.push_back(selection.id);
    document.selections.push_back(std::move(selection));
  }
  made.analysis = current_analysis(document);
  return made;
}

std::string write_analysis_and_ids(const NewSelections& made) {
  records::JsonWriter out;
  out.begin_array();
  records::serialize_analysis(made.analysis, out);
  out.begin_array();
  for (const std::string& id : made.ids) out.string(id);
  out.end_array();
  out.end_array();
  return out.take();
}

records::Detection hand_selection(detect::Category category, std::string text, std::string reason, std::string key) {
  records::Detection d;
  d.text = std::move(text);
  d.category = category;
  d.category_label = std::string(detect::category_label(category));
  d.reason = std::move(reason);
  d.key = std::move(key);
  d.enabled = true;
  return d;
}

std::string text_selection_key(std::string_view text) {
  return std::string(detect::category_prefix(detect::Category::manuel)) + ":" + text::match_key(text);
}

}  // namespace vq::commands
