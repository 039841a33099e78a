// Opening a document or the sample: a document already open is only made
// current; otherwise the file is loaded and analysed under the engine, then
// registered under a new id. `documents` is held only to search and to
// register, never while a file is read, so other commands go on meanwhile.
#include <filesystem>

#include "arguments.h"
#include "commands.h"
#include "document_paths.h"
#include "documents.h"
#include "engine_access.h"
#include "out_of_memory.h"
#include "vq/detect/parallel.h"
#include "vq/pipeline/document_analysis.h"
#include "vq/records/json.h"

namespace vq::commands {
namespace {

// What the answer says besides the analysis.
struct OpenFacts {
  std::uint32_t id = 0;
  bool already = false;
  std::string name;
  std::string_view path;  // as this call received it
  std::uint64_t size = 0;
  std::string out_ext;
  bool converted = false;
  bool example = false;
};

OpenFacts facts_of(const OpenDocument& d, bool already, std::string_view path) {
  return OpenFacts{d.id,           already, display_name(d.path), path, d.loaded.bytes.size(), d.loaded.out_ext,
                   d.loaded.converted, d.example};
}

// The answer's members before the analysis: everything but its closing brace
// and the analysis' own text.
void write_open_facts(const OpenFacts& facts, records::JsonWriter& out) {
  out.begin_object();
  out.key("id");
  out.number(std::uint64_t{facts.id});
  out.key("already");
  out.boolean(facts.already);
  out.key("name");
  out.string(facts.name);
  out.key("path");
  out.string(facts.path);
  out.key("size");
  out.number(facts.size);
  out.key("out_ext");
  out.string(facts.out_ext);
  out.key("converted");
  out.boolean(facts.converted);
  out.key("example");
  out.boolean(facts.example);
  out.key("analysis");
}

std::string open_facts_json(const OpenFacts& facts) {
  records::JsonWriter out;
  write_open_facts(facts, out);
  return out.take();
}

// The facts go in front of the analysis' text, which becomes the answer in
// place: a large analysis is not copied again.
std::string serialize_open_result(const OpenFacts& facts, std::string analysis_json) {
  std::string answer = std::move(analysis_json);
  answer.insert(0, open_facts_json(facts));
  answer += '}';
  return answer;
}

OpenDocument* find_open(OpenDocuments& documents, std::string_view path) {
  for (OpenDocument& d : documents.list) {
    if (same_document_path(d.path, path)) return &d;
  }
  return nullptr;
}

// Makes the open document current and answers it from a copy taken under
// the lock, written after the lock is released.
Answer answer_already_open(Locked<OpenDocuments>::Guard documents, OpenDocument& d, std::string_view path) {
  documents->current = d.id;
  const OpenFacts facts = facts_of(d, true, path);
  auto analysis_json = or_out_of_memory([&]() -> Answer { return document_analysis_json(d, AnalysisScope::whole); });
  { [[maybe_unused]] auto released = std::move(documents); }
  if (!analysis_json) return analysis_json;
  return serialize_open_result(facts, std::move(*analysis_json));
}

Answer open_and_register(CommandContext& context, const std::string& path, const detect::TermList& terms,
                         bool example) {
  {
    auto documents = context.state.documents.lock();
    if (OpenDocument* open = find_open(*documents, path)) return answer_already_open(std::move(documents), *open, path);
  }

  pipeline::LoadedDocument loaded;
  records::Analysis analysis;
  {
    auto engine = take_engine(context.state);
    if (!engine) return std::unexpected(engine.error());
    auto done = or_out_of_memory([&]() -> std::expected<void, std::string> {
      auto read = pipeline::load_document(engine->session(), std::filesystem::path(path), context.ports.env());
      if (!read) return std::unexpected(read.error());
      auto analysed = pipeline::analyse_document(engine->session(), *read, terms);
      if (!analysed) return std::unexpected(analysed.error());
      loaded = std::move(*read);
      analysis = std::move(*analysed);
      return {};
    });
    if (!done) return std::unexpected(done.error());
  }
  // What the analysis let go stays with the allocator, much of it between
  // blocks still in use: handed back before the answer, as large again as
  // the findings, is written.
  detect::hand_back_freed_memory();
  // The document is still ours alone: its answer is written before the
  // lock is taken again, from the analysis itself, behind the facts it will
  // most likely have (the id is only known once it is registered).
  OpenFacts facts{0, false, display_name(path), path, loaded.bytes.size(), loaded.out_ext, loaded.converted, example};
  facts.id = context.state.documents.lock()->last_id + 1;
  std::string answer;
  std::size_t facts_size = 0;
  {
    records::JsonWriter out;
    write_open_facts(facts, out);
    facts_size = out.text().size();
    records::serialize_analysis(analysis, out);
    out.end_object();
    answer = out.take();
  }

  auto documents = context.state.documents.lock();
  // Another opening of the same path may have registered it meanwhile: that
  // one stands, and this call answers it.
  if (OpenDocument* open = find_open(*documents, path)) return answer_already_open(std::move(documents), *open, path);
  OpenDocument document;
  document.path = path;
  document.loaded = std::move(loaded);
  document.analysis = std::move(analysis);
  document.terms = terms;
  const std::uint32_t id = documents->last_id + 1;
  document.id = id;
  document.example = example;
  // The list either takes the document whole or stays as it was; only then
  // is the id taken.
  auto registered = or_out_of_memory([&]() -> std::expected<void, std::string> {
    documents->list.push_back(std::move(document));
    return {};
  });
  if (!registered) return std::unexpected(registered.error());
  documents->last_id = id;
  documents->current = id;
  { [[maybe_unused]] auto released = std::move(documents); }
  // Another document registered meanwhile: the facts are written again with
  // this one's id.
  if (facts.id != id) {
    facts.id = id;
    answer.replace(0, facts_size, open_facts_json(facts));
  }
  return answer;
}

}  // namespace

Answer ouvrir_document(CommandContext& context, Arguments& arguments) {
  ArgumentReader args(context.command, arguments);
  auto path = args.text("path");
  if (!path) return std::unexpected(path.error());
  auto terms = args.optional_terms("termes");
  if (!terms) return std::unexpected(terms.error());
  return open_and_register(context, *path, *terms, false);
}

Answer ouvrir_exemple(CommandContext& context, Arguments& arguments) {
  ArgumentReader args(context.command, arguments);
  auto terms = args.optional_terms("termes");
  if (!terms) return std::unexpected(terms.error());
  const auto resources = context.ports.resource_folder();
  if (!resources) return std::unexpected(std::string("Exemple introuvable."));
  const std::filesystem::path sample = *resources / "exemple" / "Exemple fictif.pdf";
  if (!context.ports.env().file_type(sample)) {
    return std::unexpected(std::string("Le document d'exemple est introuvable dans l'application."));
  }
  return open_and_register(context, sample.string(), *terms, true);
}

}  // namespace vq::commands
