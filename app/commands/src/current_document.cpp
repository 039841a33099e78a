// Switching, closing, re-analysing the current document and removing one of
// its hand selections. Re-analysis holds `documents` for its whole work,
// with the engine inside it; the others hold it only for their short work.
// Answers are written from the kept analysis under the lock: copying a large
// analysis first would take longer than writing it.
#include <algorithm>

#include "arguments.h"
#include "commands.h"
#include "documents.h"
#include "engine_access.h"
#include "out_of_memory.h"
#include "vq/pipeline/document_analysis.h"
#include "vq/text/unicode.h"

namespace vq::commands {

Answer activer_document(CommandContext& context, Arguments& arguments) {
  ArgumentReader args(context.command, arguments);
  auto id = args.u32("id");
  if (!id) return std::unexpected(id.error());
  auto documents = context.state.documents.lock();
  const bool open = std::ranges::any_of(documents->list, [&](const OpenDocument& d) { return d.id == *id; });
  if (!open) return std::unexpected(std::string("Document fermé."));
  documents->current = *id;
  return std::string(kNullAnswer);
}

Answer fermer_document(CommandContext& context, Arguments& arguments) {
  ArgumentReader args(context.command, arguments);
  auto id = args.u32("id");
  if (!id) return std::unexpected(id.error());
  std::vector<OpenDocument> closed;
  {
    auto documents = context.state.documents.lock();
    auto& list = documents->list;
    // The closed documents leave the lock with `closed` and are released
    // after it.
    const auto kept = std::stable_partition(list.begin(), list.end(), [&](const OpenDocument& d) { return d.id != *id; });
    closed.assign(std::make_move_iterator(kept), std::make_move_iterator(list.end()));
    list.erase(kept, list.end());
    if (documents->current == *id) {
      documents->current = list.empty() ? std::nullopt : std::optional<std::uint32_t>(list.back().id);
    }
  }
  return std::string(kNullAnswer);
}

Answer definir_termes(CommandContext& context, Arguments& arguments) {
  ArgumentReader args(context.command, arguments);
  auto terms = args.terms("terms");
  if (!terms) return std::unexpected(terms.error());
  auto doc = args.optional_u32("doc");
  if (!doc) return std::unexpected(doc.error());

  auto documents = context.state.documents.lock();
  auto document = named_or_current_document(*documents, *doc);
  if (!document) return std::unexpected(document.error());

  detect::TermList cleaned;
  cleaned.reserve(terms->size());
  for (const std::string& term : *terms) {
    const std::string_view trimmed = text::trim(term);
    if (!trimmed.empty()) cleaned.emplace_back(trimmed);
  }

  records::Analysis analysis;
  {
    auto engine = take_engine(context.state);
    if (!engine) return std::unexpected(engine.error());
    auto analysed = or_out_of_memory(
        [&] { return pipeline::analyse_document(engine->session(), (*document)->loaded, cleaned); });
    if (!analysed) return std::unexpected(analysed.error());
    analysis = std::move(*analysed);
  }
  // The hand selections stay as they are, after the new findings. The old
  // analysis is released before the answer is written.
  records::drop_analysis(std::exchange((*document)->analysis, std::move(analysis)));
  (*document)->terms = std::move(cleaned);
  return or_out_of_memory([&]() -> Answer { return document_analysis_json(**document, AnalysisScope::whole); });
}

Answer retirer_selection(CommandContext& context, Arguments& arguments) {
  ArgumentReader args(context.command, arguments);
  auto id = args.text("id");
  if (!id) return std::unexpected(id.error());
  auto doc = args.optional_u32("doc");
  if (!doc) return std::unexpected(doc.error());
  auto scope = read_analysis_scope(args);
  if (!scope) return std::unexpected(scope.error());
  auto documents = context.state.documents.lock();
  auto document = named_or_current_document(*documents, *doc);
  if (!document) return std::unexpected(document.error());
  // Moving the others down allocates nothing: a memory failure can only
  // come with the answer, once the selection is gone.
  std::erase_if((*document)->selections, [&](const records::Detection& d) { return d.id == *id; });
  return or_out_of_memory([&]() -> Answer { return document_analysis_json(**document, *scope); });
}

}  // namespace vq::commands
