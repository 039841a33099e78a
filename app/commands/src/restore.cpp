// The restore commands: the pseudonyms of a pasted text or of a file put
// back with the values of the table opened for restoring. A restored file is
// written through a temporary file at the destination the user chose,
// never over its source, its table's file or an open document, and over
// another file only when the call says so.
//
// `restaurer_texte` holds `restore_table` while it restores; `restaurer_fichier`
// copies the entries and lets the lock go before it takes `documents`
// alone, to read the open documents' paths, then the engine; it writes once
// the engine is released.
#include <filesystem>

#include "arguments.h"
#include "commands.h"
#include "engine_access.h"
#include "source_guard.h"
#include "table_records.h"
#include "vq/pipeline/document_restoring.h"
#include "vq/records/json_writer.h"
#include "vq/table/restore.h"

namespace vq::commands {
namespace {

constexpr std::string_view kNoTable = "Ouvrez d'abord une table de correspondance.";

}  // namespace

Answer restaurer_texte(CommandContext& context, Arguments& arguments) {
  ArgumentReader args(context.command, arguments);
  auto texte = args.text("texte");
  if (!texte) return std::unexpected(texte.error());

  std::expected<table::RestoreOutcome, std::string> outcome;
  {
    auto restore_table = context.state.restore_table.lock();
    if (!*restore_table) return std::unexpected(std::string(kNoTable));
    outcome = table::restore_text(*texte, (*restore_table)->table.entries);
  }
  if (!outcome) return std::unexpected(outcome.error());
  records::JsonWriter out;
  out.begin_array();
  out.string(outcome->text);
  serialize_restore_report(outcome->replaced, outcome->unknown, out);
  out.end_array();
  return out.take();
}

Answer restaurer_fichier(CommandContext& context, Arguments& arguments) {
  ArgumentReader args(context.command, arguments);
  auto source = args.text("source");
  if (!source) return std::unexpected(source.error());
  auto destination = args.text("destination");
  if (!destination) return std::unexpected(destination.error());
  auto replace = args.optional_boolean("remplacer");
  if (!replace) return std::unexpected(replace.error());

  std::vector<table::Correspondence> entries;
  std::string table_file;
  {
    auto restore_table = context.state.restore_table.lock();
    if (!*restore_table) return std::unexpected(std::string(kNoTable));
    entries = (*restore_table)->table.entries;
    table_file = (*restore_table)->file;
  }
  pipeline::Env& env = context.ports.env();
  if (writes_over(env, *destination, *source)) {
    return std::unexpected(std::string("Choisissez un autre nom : le fichier d'origine n'est jamais écrasé."));
  }
  if (!table_file.empty() && writes_over(env, *destination, table_file)) {
    return std::unexpected(
        std::string("Choisissez un autre nom : la table de correspondance n'est jamais écrasée."));
  }
  if (writes_over_any(env, *destination, open_document_paths(context.state))) {
    return std::unexpected(std::string(kDocumentKept));
  }
  if (auto free = refuse_existing(env, *destination, *replace); !free) return std::unexpected(free.error());

  std::expected<records::RestoredDocument, std::string> restored;
  {
    auto engine = take_engine(context.state);
    if (!engine) return std::unexpected(engine.error());
    restored = pipeline::restore_document(engine->session(), std::filesystem::path(*source), entries, env);
  }
  if (!restored) return std::unexpected(restored.error());
  if (auto written = write_destination(env, *destination, restored->bytes, pipeline::FileAccess::usual, *replace);
      !written) {
    return std::unexpected(written.error());
  }
  records::JsonWriter out;
  serialize_restore_report(restored->replaced, restored->unknown, out);
  return out.take();
}

}  // namespace vq::commands
