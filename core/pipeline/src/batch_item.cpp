/*
 * Takes one file from its path to a written output: it is loaded, analysed with the terms, built
 * from the findings that start ticked, and created in the folder only once its verification has
 * passed. Counts, warnings and status go into the caller's item, while the correspondence entries
 * or the error are the return value. The pseudonym memory carries over from one successful file to
 * the next, so a key met in two files keeps one pseudonym.
 */
#include "vq/pipeline/batch_item.h"

#include <fmt/core.h>

#include <unordered_set>
#include <utility>

#include "document_road.h"
#include "engine_services.h"
#include "vq/pipeline/document_analysis.h"
#include "vq/pipeline/document_loading.h"
#include "vq/pipeline/output_building.h"
#include "vq/pipeline/output_naming.h"
#include "vq/text/unicode.h"

namespace vq::pipeline {
namespace {

std::string joined(const std::vector<std::string>& sentences) {
  std::string out;
  for (const auto& sentence : sentences) {
    if (!out.empty()) out += ' ';
    out += sentence;
  }
  return out;
}

// Zero is tested before the status, so a picture without findings gets the cleaned-copy message
// although its status is a_relire.
std::string outcome_message(std::uint64_t treated, ItemStatus status) {
  if (treated == 0) return "Aucune donnée détectée : copie nettoyée (métadonnées retirées).";
  if (status == ItemStatus::a_relire)
    return fmt::format("{} donnée(s) traitée(s), vérifié. Lu par OCR : relisez le résultat.", treated);
  return fmt::format("{} donnée(s) traitée(s), vérifié.", treated);
}

std::expected<std::vector<table::Correspondence>, std::string> process(
    DocumentServices& services, const std::filesystem::path& path, const std::filesystem::path& folder,
    bool pseudonymise, const detect::TermList& terms, PseudonymMemory& memory, Item& item, Env& env) {
  auto document = load_with(services, path, env);
  if (!document) return std::unexpected(document.error());
  auto analysis = analyse_with(services, *document, terms);
  if (!analysis) return std::unexpected(analysis.error());

  // Filled in before the build, so that an item refused or failed later still shows what was
  // found.
  item.detections = analysis->detections.size();
  item.warnings = analysis->warnings;
  const std::unordered_set<std::string> selected = enabled_ids(analysis->detections);
  item.treated = selected.size();

  auto output = build_output_with(services, *document, analysis->detections, selected, pseudonymise, memory);
  if (!output) return std::unexpected(output.error());
  // Tested before anything is created, so a refusal leaves no file behind. This is the only
  // failure here that sets the status; the others return their error alone.
  if (!output->verification.ok) {
    item.status = ItemStatus::refuse;
    return std::unexpected("Non écrit : la vérification a trouvé des données encore présentes. " +
                           joined(output->verification.problems));
  }

  auto written = write_new_output(folder, path, pseudonymise, document->out_ext, output->bytes, env);
  if (!written) return std::unexpected(written.error());

  const bool reread = !analysis->ocr_pages.empty() || is_picture(document->source_format);
  item.output = text::lossy_utf8(written->native());
  item.status = reread ? ItemStatus::a_relire : ItemStatus::ok;
  item.message = outcome_message(item.treated, item.status);
  // A masked copy shows no pseudonyms, so its entries are dropped.
  if (!pseudonymise) return std::vector<table::Correspondence>{};
  return std::move(output->entries);
}

}  // namespace

std::expected<std::vector<table::Correspondence>, std::string> process_with(
    DocumentServices& services, const std::filesystem::path& path, const std::filesystem::path& folder,
    bool pseudonymise, const detect::TermList& terms, PseudonymMemory& memory, Item& item, Env& env) {
  // A file that fails must consume no pseudonym number.
  PseudonymMemory before = memory;
  auto result = process(services, path, folder, pseudonymise, terms, memory, item, env);
  // Only the memory goes back; the item keeps what was set before the failure. If a prefix stood
  // at 4 and the failed file took 5 and 6, the next file starts again at 5.
  if (!result) memory = std::move(before);
  return result;
}

std::expected<std::vector<table::Correspondence>, std::string> process_document_to_folder(
    pdf::EngineSession& session, const std::filesystem::path& path, const std::filesystem::path& folder,
    bool pseudonymise, const detect::TermList& terms, PseudonymMemory& memory, Item& item, Env& env) {
  EngineServices services(session);
  return process_with(services, path, folder, pseudonymise, terms, memory, item, env);
}

}  // namespace vq::pipeline
