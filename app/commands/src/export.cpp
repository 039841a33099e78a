// Export of the current document: the name proposed for its output, and the
// output built, verified, written over the destination the user chose (never
// over an open document) and its correspondence table kept for
// "enregistrer_table".
//
// `exporter` holds `documents` throughout, so no document changes or closes
// under it; the engine only around the build; `output_table` only to swap
// the table. The file is written with the engine released.
#include <filesystem>
#include <unordered_set>

#include <fmt/core.h>

#include "arguments.h"
#include "commands.h"
#include "document_paths.h"
#include "documents.h"
#include "documents_folder.h"
#include "engine_access.h"
#include "out_of_memory.h"
#include "source_guard.h"
#include "table_records.h"
#include "vq/pipeline/output_building.h"
#include "vq/pipeline/output_naming.h"
#include "vq/records/json.h"

namespace vq::commands {
namespace {

constexpr std::string_view kSourceKept = "Choisissez un autre nom : le document d'origine n'est jamais écrasé.";
constexpr std::string_view kBlocked = "Export annulé : la vérification a trouvé des données encore présentes.";

std::string serialize_export_result(std::string_view path, const pipeline::BuildOutput& output,
                                    std::span<const table::Correspondence> entries, bool forced) {
  records::JsonWriter out;
  out.begin_object();
  out.key("path");
  out.string(path);
  out.key("report");
  records::serialize_report(output.report, out);
  out.key("verification");
  records::serialize_verification(output.verification, out);
  out.key("table");
  serialize_table_entries(entries, out);
  out.key("force");
  out.boolean(forced);
  out.end_object();
  return out.take();
}

}  // namespace

Answer nom_par_defaut(CommandContext& context, Arguments& arguments) {
  ArgumentReader args(context.command, arguments);
  auto mode = args.mode("mode");
  if (!mode) return std::unexpected(mode.error());
  auto doc = args.optional_u32("doc");
  if (!doc) return std::unexpected(doc.error());

  auto documents = context.state.documents.lock();
  auto document = named_or_current_document(*documents, *doc);
  if (!document) return std::unexpected(document.error());
  const OpenDocument& d = **document;
  // The sample lives inside the application: its output goes to the user's
  // documents instead.
  std::optional<std::filesystem::path> folder;
  if (d.example) folder = user_documents_folder(context.ports);
  if (!folder) {
    const std::filesystem::path parent = std::filesystem::path(d.path).parent_path();
    folder = parent.empty() ? std::filesystem::path(".") : parent;
  }
  const std::filesystem::path proposed =
      pipeline::output_path(*folder, d.path, *mode, d.loaded.out_ext, context.ports.env());
  { [[maybe_unused]] auto released = std::move(documents); }
  records::JsonWriter out;
  out.string(proposed.native());
  return out.take();
}

Answer exporter(CommandContext& context, Arguments& arguments) {
  ArgumentReader args(context.command, arguments);
  auto ids = args.texts("ids");
  if (!ids) return std::unexpected(ids.error());
  auto mode = args.mode("mode");
  if (!mode) return std::unexpected(mode.error());
  auto destination = args.text("destination");
  if (!destination) return std::unexpected(destination.error());
  auto forcer = args.optional_boolean("forcer");
  if (!forcer) return std::unexpected(forcer.error());
  auto doc = args.optional_u32("doc");
  if (!doc) return std::unexpected(doc.error());
  pipeline::Env& env = context.ports.env();

  auto documents = context.state.documents.lock();
  auto document = named_or_current_document(*documents, *doc);
  if (!document) return std::unexpected(document.error());
  const OpenDocument& d = **document;
  // Every open document is the user's, not only the one exported.
  for (const OpenDocument& open : documents->list) {
    if (writes_over(env, *destination, open.path)) return std::unexpected(std::string(kSourceKept));
  }

  // A single export numbers from 1 whatever came before.
  pipeline::PseudonymMemory memory;
  std::expected<pipeline::BuildOutput, std::string> built;
  {
    auto engine = take_engine(context.state);
    if (!engine) return std::unexpected(engine.error());
    built = or_out_of_memory([&] {
      std::unordered_set<std::string> selected(ids->begin(), ids->end());
      return pipeline::build_output(engine->session(), d.loaded, detections_to_treat(d), d.terms,
                                    std::move(selected), *mode, memory);
    });
  }
  if (!built) return std::unexpected(built.error());

  const bool forced = !built->verification.ok;
  if (forced && !*forcer) {
    return std::unexpected(std::string(kBlocked) + "\n" + records::joined_problems(built->verification, "\n"));
  }
  if (auto written = env.replace_file(*destination, built->bytes, pipeline::FileAccess::usual); !written) {
    return std::unexpected(fmt::format("Écriture impossible : {}", written.error()));
  }

  std::vector<table::Correspondence> entries;
  if (*mode == records::ExportMode::pseudonymise) entries = std::move(built->entries);
  std::string table_document = display_name(*destination);
  if (table_document.empty()) table_document = display_name(d.path);
  {
    auto output_table = context.state.output_table.lock();
    if (entries.empty()) {
      output_table->reset();
    } else {
      *output_table = table::new_table(table_document, entries);
    }
  }
  { [[maybe_unused]] auto released = std::move(documents); }
  return serialize_export_result(*destination, *built, entries, forced);
}

}  // namespace vq::commands
