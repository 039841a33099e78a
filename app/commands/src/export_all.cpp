// Export of several open documents into one folder. Each chosen document is
// built, verified and written under a name of its own that is created
// exclusively; in mode "pseudonymiser" the documents share one table (kept
// for "enregistrer_table") or each gets its own table file beside its
// output. A blocked document writes nothing and gives its numbers back; its
// forced repetition continues the numbering kept in `pseudonym_memory`
// together with the entries made under it.
//
// `documents` is held for the whole run (every chosen id is checked before
// anything is built), the engine only around each build; `pseudonym_memory`
// and `output_table` are each taken alone and briefly.
#include <algorithm>
#include <filesystem>
#include <unordered_set>

#include <fmt/core.h>

#include "arguments.h"
#include "commands.h"
#include "document_paths.h"
#include "documents.h"
#include "engine_access.h"
#include "export_choices.h"
#include "table_records.h"
#include "vq/pipeline/folder_export.h"
#include "vq/pipeline/output_naming.h"
#include "vq/records/json_writer.h"
#include "vq/table/sealed_table.h"
#include "vq/text/unicode.h"

namespace vq::commands {
namespace {

struct ExportAllItem {
  std::uint32_t id = 0;
  std::string name;
  std::optional<std::string> path;
  bool ok = false;
  std::string message;
  std::optional<std::string> table;
  bool blocked = false;
  bool force = false;
};

void serialize_item(const ExportAllItem& item, records::JsonWriter& out) {
  out.begin_object();
  out.key("id");
  out.number(std::uint64_t{item.id});
  out.key("name");
  out.string(item.name);
  out.key("path");
  out.string_or_null(item.path);
  out.key("ok");
  out.boolean(item.ok);
  out.key("message");
  out.string(item.message);
  out.key("table");
  out.string_or_null(item.table);
  out.key("bloque");
  out.boolean(item.blocked);
  out.key("force");
  out.boolean(item.force);
  out.end_object();
}

// How the run treats its tables.
struct RunTables {
  bool separate = false;  // one table file per document
  bool sealed = false;    // sealed table files rather than CSV
  const SecretText* password = nullptr;
};

// The table file of one written output, created beside it and never over
// anything; the error says why it is not there.
std::expected<std::filesystem::path, std::string> write_own_table(const std::filesystem::path& output,
                                                                  std::span<const table::Correspondence> entries,
                                                                  const RunTables& tables, pipeline::Env& env) {
  const std::filesystem::path path = pipeline::table_path_beside(output, tables.sealed ? "vqtable" : "csv");
  pipeline::CreateFailure failure;
  if (tables.sealed) {
    const std::string document = text::lossy_utf8(output.filename().native());
    const table::Table table = table::new_table(document, {entries.begin(), entries.end()});
    auto sealed = table::seal_table(table, tables.password->view());
    if (!sealed) return std::unexpected(sealed.error());
    auto created = env.create_new_file(path, std::as_bytes(std::span(*sealed)), pipeline::FileAccess::owner_only);
    if (created) return path;
    failure = std::move(created.error());
  } else {
    const std::string csv = table::export_table_csv(entries);
    auto created = env.create_new_file(path, as_bytes(csv), pipeline::FileAccess::owner_only);
    if (created) return path;
    failure = std::move(created.error());
  }
  return std::unexpected(failure.detail);
}

std::size_t treated_count(const std::unordered_set<std::string>& selected,
                          const pipeline::TreatedFindings& detections) {
  std::unordered_set<std::string_view> named;
  detections.for_each([&](const records::Detection& d) {
    if (selected.contains(d.id)) named.insert(d.id);
  });
  return named.size();
}

// A document the run wrote: its output, its own table when it has one, and
// the verification's verdict.
void fill_written_item(ExportAllItem& item, const pipeline::FolderOutput& written, std::size_t treated) {
  item.ok = true;
  item.path = text::lossy_utf8(written.path.native());
  item.force = written.forced;
  item.message =
      written.forced ? pipeline::forced_message(written.built.verification) : pipeline::verified_message(treated);
  if (written.table) {
    item.table = text::lossy_utf8(written.table->native());
    item.message += fmt::format(" Table : {} correspondance(s).", written.built.entries.size());
  }
}

// The run's shared table kept for "enregistrer_table", and its numbering for
// a forced repetition. Each lock is taken alone.
void keep_run(AppState& state, ExportRunMemory run, std::size_t written_count) {
  {
    auto output_table = state.output_table.lock();
    if (run.entries.empty()) {
      output_table->reset();
    } else {
      *output_table = table::new_table(fmt::format("Export de {} document(s)", written_count), run.entries);
    }
  }
  auto kept = state.pseudonym_memory.lock();
  *kept = std::move(run);
}

// The run's choices, read and checked before any document is looked at.
struct RunChoices {
  std::vector<TabChoice> tabs;
  records::ExportMode mode = records::ExportMode::mask;
  std::filesystem::path folder;
  RunTables tables;
  bool force = false;
};

std::expected<RunChoices, std::string> read_run_choices(ArgumentReader& args, pipeline::Env& env,
                                                        std::optional<TablesChoice>& tables_choice) {
  auto choices = read_tab_choices(args, "choix");
  if (!choices) return std::unexpected(choices.error());
  auto mode = args.mode("mode");
  if (!mode) return std::unexpected(mode.error());
  auto folder = args.text("dossier");
  if (!folder) return std::unexpected(folder.error());
  auto read_tables = read_tables_choice(args, "tables");
  if (!read_tables) return std::unexpected(read_tables.error());
  auto forcer = args.optional_boolean("forcer");
  if (!forcer) return std::unexpected(forcer.error());
  RunChoices run{std::move(*choices), *mode, std::filesystem::path(*folder), {}, *forcer};

  if (auto type = env.file_type(run.folder); !type || *type != pipeline::FileType::Directory) {
    return std::unexpected(std::string("Le dossier de destination n'existe pas."));
  }
  tables_choice = std::move(*read_tables);
  if (tables_choice) {
    run.tables.separate = tables_choice->separate && run.mode == records::ExportMode::pseudonymise;
    run.tables.sealed = tables_choice->format != "csv";
    if (tables_choice->password) run.tables.password = &*tables_choice->password;
  }
  if (run.tables.separate && run.tables.sealed &&
      (run.tables.password == nullptr || text::char_count(run.tables.password->view()) < table::kMinPasswordChars)) {
    return std::unexpected(std::string("Mot de passe des tables manquant (au moins 8 caractères)."));
  }
  return run;
}

}  // namespace

Answer exporter_tous(CommandContext& context, Arguments& arguments) {
  ArgumentReader args(context.command, arguments);
  pipeline::Env& env = context.ports.env();
  std::optional<TablesChoice> tables_choice;  // holds the password the run's tables point at
  auto choices = read_run_choices(args, env, tables_choice);
  if (!choices) return std::unexpected(choices.error());
  const RunChoices& run_choices = *choices;
  const RunTables& tables = run_choices.tables;

  auto documents = context.state.documents.lock();
  // A document closed before the run would otherwise end it half-way, after
  // outputs were written without their table.
  for (const TabChoice& choice : run_choices.tabs) {
    if (std::ranges::none_of(documents->list, [&](const OpenDocument& d) { return d.id == choice.id; })) {
      return std::unexpected(std::string("Document fermé."));
    }
  }

  ExportRunMemory run;
  if (run_choices.force && !tables.separate) {
    auto kept = context.state.pseudonym_memory.lock();
    if (*kept) run = **kept;
  }

  std::vector<ExportAllItem> items;
  items.reserve(run_choices.tabs.size());
  std::size_t written_count = 0;
  for (const TabChoice& choice : run_choices.tabs) {
    const OpenDocument& d = *std::ranges::find(documents->list, choice.id, &OpenDocument::id);
    ExportAllItem& item = items.emplace_back();
    item.id = d.id;
    item.name = display_name(d.path);
    std::unordered_set<std::string> selected(choice.ids.begin(), choice.ids.end());
    const pipeline::TreatedFindings detections = detections_to_treat(d);
    const std::size_t treated = treated_count(selected, detections);
    if (tables.separate) run.memory = {};

    const pipeline::FolderExport request{run_choices.folder, d.path, d.loaded.out_ext, run_choices.mode,
                                         run_choices.force, tables.separate ? (tables.sealed ? "vqtable" : "csv") : ""};
    auto written = pipeline::export_to_folder(
        request,
        [&](pipeline::PseudonymMemory& memory) -> std::expected<pipeline::BuildOutput, std::string> {
          auto engine = take_engine(context.state);
          if (!engine) return std::unexpected(engine.error());
          // Called once: the ids go to the build.
          return pipeline::build_output(engine->session(), d.loaded, detections, d.terms, std::move(selected),
                                        run_choices.mode, memory);
        },
        run.memory, env,
        [&](const std::filesystem::path& output, const pipeline::BuildOutput& built) {
          return write_own_table(output, built.entries, tables, env);
        });
    if (!written) {
      item.blocked = written.error().blocked;
      item.message = std::move(written.error().message);
      continue;
    }

    fill_written_item(item, *written, treated);
    if (!written->table && run_choices.mode == records::ExportMode::pseudonymise) {
      table::merge_into_table(run.entries, written->built.entries);
    }
    ++written_count;
  }

  keep_run(context.state, std::move(run), written_count);
  { [[maybe_unused]] auto released = std::move(documents); }

  records::JsonWriter out;
  out.begin_array();
  for (const ExportAllItem& item : items) serialize_item(item, out);
  out.end_array();
  return out.take();
}

}  // namespace vq::commands
