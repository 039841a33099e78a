// The batch: the files to treat from what the user dropped, their treatment
// one after another into one folder with an event per file, and its stop.
// A running batch holds the engine from its first file to its last, so every
// other engine user waits; it never takes `documents`.
#include <filesystem>
#include <utility>

#include "arguments.h"
#include "batch_records.h"
#include "commands.h"
#include "engine_access.h"
#include "vq/pipeline/batch_item.h"
#include "vq/text/unicode.h"

namespace vq::commands {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kProgressEvent = "lot-progression";

// The folder's files that a batch treats, in path order; the system's text
// when the folder cannot be listed.
std::expected<std::vector<fs::path>, std::string> batch_files_of_folder(const fs::path& folder, pipeline::Env& env) {
  auto walker = pipeline::walk_batch_folder(folder, env);
  if (!walker) return std::unexpected(std::move(walker.error()));
  std::vector<fs::path> files;
  while (auto next = walker->next()) files.push_back(std::move(*next));
  pipeline::drop_batch_walker(std::move(*walker));
  pipeline::sort_paths_by_components(files);
  return files;
}

// Blanks at both ends dropped, and the terms left empty.
detect::TermList normalised_terms(const detect::TermList& terms) {
  detect::TermList out;
  out.reserve(terms.size());
  for (const auto& term : terms) {
    const std::string_view trimmed = text::trim(term);
    if (!trimmed.empty()) out.emplace_back(trimmed);
  }
  return out;
}

std::string progress_payload(std::size_t index, std::size_t total, const pipeline::Item& item) {
  records::JsonWriter out;
  out.begin_object();
  out.key("index");
  out.number(std::uint64_t{index});
  out.key("total");
  out.number(std::uint64_t{total});
  out.key("item");
  serialize_item(out, item);
  out.end_object();
  return out.take();
}

struct BatchRequest {
  std::vector<std::string> files;
  std::string folder;
  records::ExportMode mode = records::ExportMode::mask;
  detect::TermList terms;
};

std::expected<Summary, std::string> run_batch(CommandContext& context, const BatchRequest& request) {
  pipeline::Env& env = context.ports.env();
  const auto destination = env.file_type(request.folder);
  if (!destination || *destination != pipeline::FileType::Directory) {
    return std::unexpected(std::string("Le dossier de destination n'existe pas."));
  }
  const detect::TermList terms = normalised_terms(request.terms);
  // Cleared before the engine is waited for: a stop sent while this batch
  // waits for another engine user still counts.
  context.state.batch_stop.store(false, std::memory_order_relaxed);

  Summary summary;
  {
    auto engine = take_engine(context.state);
    if (!engine) return std::unexpected(engine.error());
    pipeline::PseudonymMemory memory;
    const std::size_t total = request.files.size();
    summary.items.reserve(total);
    for (std::size_t i = 0; i < total; ++i) {
      const fs::path source(request.files[i]);
      pipeline::Item item;
      if (context.state.batch_stop.load(std::memory_order_relaxed)) {
        item = pipeline::new_item(source);
        item.status = pipeline::ItemStatus::annule;
        item.message = "Lot interrompu.";
      } else {
        // A failed file leaves the memory as it was (no number used).
        auto treated = pipeline::process_document_to_folder(
            engine->session(), {source, fs::path(request.folder), request.mode, terms}, memory, env);
        table::merge_into_table(summary.table, treated.entries);
        item = std::move(treated.item);
      }
      context.ports.emit(kProgressEvent, progress_payload(i, total, item));
      summary.items.push_back(std::move(item));
    }
  }

  std::optional<table::Table> kept;
  if (!summary.table.empty()) {
    kept = table::new_table("Lot de " + std::to_string(request.files.size()) + " document(s)", summary.table);
  }
  *context.state.output_table.lock() = std::move(kept);
  return summary;
}

}  // namespace

Answer lister_lot(CommandContext& context, Arguments& arguments) {
  ArgumentReader args(context.command, arguments);
  auto paths = args.texts("chemins");
  if (!paths) return std::unexpected(paths.error());
  pipeline::Env& env = context.ports.env();
  std::vector<fs::path> files;
  for (const std::string& text : *paths) {
    fs::path path(text);
    const auto type = env.file_type(path);
    if (type && *type == pipeline::FileType::Directory) {
      auto found = batch_files_of_folder(path, env);
      if (!found) return std::unexpected("Dossier illisible : " + found.error());
      for (auto& file : *found) files.push_back(std::move(file));
    } else if (pipeline::is_batch_file(path)) {
      // Named directly: kept even when hidden, an earlier output or missing
      // (the batch then says why it cannot be read).
      files.push_back(std::move(path));
    }
  }
  records::JsonWriter out;
  out.begin_array();
  for (std::size_t i = 0; i < files.size(); ++i) {
    // Paths compare by their components, so "a//b.pdf" repeats "a/b.pdf".
    if (i > 0 && files[i] == files[i - 1]) continue;
    out.string(text::lossy_utf8(files[i].native()));
  }
  out.end_array();
  return out.take();
}

Answer lancer_lot(CommandContext& context, Arguments& arguments) {
  ArgumentReader args(context.command, arguments);
  auto files = args.texts("fichiers");
  if (!files) return std::unexpected(files.error());
  auto folder = args.text("dossier");
  if (!folder) return std::unexpected(folder.error());
  auto mode = args.mode("mode");
  if (!mode) return std::unexpected(mode.error());
  auto terms = args.terms("termes");
  if (!terms) return std::unexpected(terms.error());
  const BatchRequest request{std::move(*files), std::move(*folder), *mode, std::move(*terms)};
  auto summary = run_batch(context, request);
  if (!summary) return std::unexpected(std::move(summary.error()));
  return serialize_summary(*summary);
}

}  // namespace vq::commands
