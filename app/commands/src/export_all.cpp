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
#include "vq/pipeline/output_building.h"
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
  bool bloque = false;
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
  out.boolean(item.bloque);
  out.key("force");
  out.boolean(item.force);
  out.end_object();
}

std::string joined(std::span<const std::string> texts) {
  std::string text;
  for (const std::string& t : texts) {
    if (!text.empty()) text += ' ';
    text += t;
  }
  return text;
}

// How the run treats its tables.
struct RunTables {
  bool separate = false;  // one table file per document
  bool sealed = false;    // sealed table files rather than CSV
  const SecretText* password = nullptr;
};

std::span<const std::byte> as_bytes(std::string_view text) {
  return std::as_bytes(std::span(text.data(), text.size()));
}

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
                          std::span<const records::Detection> detections) {
  std::unordered_set<std::string_view> named;
  for (const records::Detection& d : detections) {
    if (selected.contains(d.id)) named.insert(d.id);
  }
  return named.size();
}

}  // namespace

Answer exporter_tous(CommandContext& context, Arguments& arguments) {
  ArgumentReader args(context.command, arguments);
  auto choices = read_tab_choices(args, "choix");
  if (!choices) return std::unexpected(choices.error());
  auto mode = args.mode("mode");
  if (!mode) return std::unexpected(mode.error());
  auto dossier = args.text("dossier");
  if (!dossier) return std::unexpected(dossier.error());
  auto tables_choice = read_tables_choice(args, "tables");
  if (!tables_choice) return std::unexpected(tables_choice.error());
  auto forcer = args.optional_boolean("forcer");
  if (!forcer) return std::unexpected(forcer.error());
  const bool pseudonymise = *mode == Mode::pseudonymiser;
  pipeline::Env& env = context.ports.env();
  const std::filesystem::path folder(*dossier);

  if (auto type = env.file_type(folder); !type || *type != pipeline::FileType::Directory) {
    return std::unexpected(std::string("Le dossier de destination n'existe pas."));
  }
  RunTables tables;
  if (*tables_choice) {
    const TablesChoice& choice = **tables_choice;
    tables.separate = choice.separees && pseudonymise;
    tables.sealed = choice.format != "csv";
    if (choice.mot_de_passe) tables.password = &*choice.mot_de_passe;
  }
  if (tables.separate && tables.sealed &&
      (tables.password == nullptr || text::char_count(tables.password->view()) < table::kMinPasswordChars)) {
    return std::unexpected(std::string("Mot de passe des tables manquant (au moins 8 caractères)."));
  }
  const bool continuation = *forcer && !tables.separate;

  auto documents = context.state.documents.lock();
  // A document closed before the run would otherwise end it half-way, after
  // outputs were written without their table.
  for (const TabChoice& choice : *choices) {
    if (std::ranges::none_of(documents->list, [&](const OpenDocument& d) { return d.id == choice.id; })) {
      return std::unexpected(std::string("Document fermé."));
    }
  }

  ExportRunMemory run;
  if (continuation) {
    auto kept = context.state.pseudonym_memory.lock();
    if (*kept) run = **kept;
  }

  std::vector<ExportAllItem> items;
  items.reserve(choices->size());
  std::size_t written_count = 0;
  for (const TabChoice& choice : *choices) {
    const OpenDocument& d = *std::ranges::find(documents->list, choice.id, &OpenDocument::id);
    ExportAllItem item;
    item.id = d.id;
    item.name = display_name(d.path);
    const std::unordered_set<std::string> selected(choice.ids.begin(), choice.ids.end());
    const records::Analysis analysis = current_analysis(d);
    if (tables.separate) run.memory = {};
    // A document that is not written gives its numbers back.
    const pipeline::PseudonymMemory snapshot = run.memory;

    std::expected<pipeline::BuildOutput, std::string> built;
    {
      auto engine = take_engine(context.state);
      if (engine) {
        built = pipeline::build_output(engine->session(), d.loaded, analysis.detections, selected, pseudonymise,
                                       run.memory);
      } else {
        built = std::unexpected(engine.error());
      }
    }
    if (!built) {
      item.message = built.error();
      run.memory = snapshot;
      items.push_back(std::move(item));
      continue;
    }
    if (!built->verification.ok && !*forcer) {
      item.bloque = true;
      item.message = "Non écrit : la vérification a trouvé des données encore présentes. " +
                     joined(built->verification.problems);
      run.memory = snapshot;
      items.push_back(std::move(item));
      continue;
    }

    const std::string_view table_extension = tables.sealed ? "vqtable" : "csv";
    auto output = tables.separate ? pipeline::write_new_output_with_table(folder, d.path, pseudonymise,
                                                                          d.loaded.out_ext, table_extension,
                                                                          built->bytes, env)
                                  : pipeline::write_new_output(folder, d.path, pseudonymise, d.loaded.out_ext,
                                                               built->bytes, env);
    if (!output) {
      item.message = output.error();
      run.memory = snapshot;
      items.push_back(std::move(item));
      continue;
    }

    std::string table_note;
    if (tables.separate) {
      auto table_path = write_own_table(*output, built->entries, tables, env);
      if (!table_path) {
        // An output without its table could never be restored.
        item.message = "Non écrit : table de correspondance non enregistrée : " + table_path.error();
        if (auto removed = env.remove_file(*output); !removed) {
          item.message += fmt::format(" Sortie non supprimée ({}) : {}", text::lossy_utf8(output->native()),
                                      removed.error());
        }
        run.memory = snapshot;
        items.push_back(std::move(item));
        continue;
      }
      item.table = text::lossy_utf8(table_path->native());
      table_note = fmt::format(" Table : {} correspondance(s).", built->entries.size());
    } else if (pseudonymise) {
      table::merge_into_table(run.entries, built->entries);
    }

    item.ok = true;
    item.path = text::lossy_utf8(output->native());
    if (built->verification.ok) {
      item.message = fmt::format("{} donnée(s) traitée(s), vérifié.", treated_count(selected, analysis.detections));
    } else {
      item.force = true;
      item.message = "Exporté malgré l'alerte de la vérification. " + joined(built->verification.problems);
    }
    item.message += table_note;
    ++written_count;
    items.push_back(std::move(item));
  }

  {
    auto output_table = context.state.output_table.lock();
    if (run.entries.empty()) {
      output_table->reset();
    } else {
      *output_table = table::new_table(fmt::format("Export de {} document(s)", written_count), run.entries);
    }
  }
  {
    auto kept = context.state.pseudonym_memory.lock();
    *kept = std::move(run);
  }
  { [[maybe_unused]] auto released = std::move(documents); }

  records::JsonWriter out;
  out.begin_array();
  for (const ExportAllItem& item : items) serialize_item(item, out);
  out.end_array();
  return out.take();
}

}  // namespace vq::commands
