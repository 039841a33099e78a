// The road's verbs: each public one (load_document, analyse_document,
// build_output, restore_document, process_document_to_folder) gives the
// engine's services to its `*_with` form, which asks the format table and
// the document's service for everything a format decides.
#include "document_road.h"

#include <fmt/core.h>

#include <unordered_set>
#include <utility>

#include "engine_services.h"
#include "file_kind.h"
#include "treated_terms.h"
#include "vq/pipeline/batch_item.h"
#include "vq/pipeline/document_analysis.h"
#include "export_verification.h"
#include "vq/pipeline/folder_export.h"
#include "vq/table/restore.h"
#include "vq/text/errors.h"
#include "vq/text/unicode.h"

namespace vq::pipeline {

// The reference should not be kept longer than the EngineServices it came from; the callers below
// use it within a single call.
DocumentService& EngineServices::service(DocumentFamily family) {
  // No default: a family added to the enumeration without its service here
  // does not compile (-Werror=switch).
  switch (family) {
    case DocumentFamily::pdf:
      return pdf_;
    case DocumentFamily::image:
      return image_;
    case DocumentFamily::office:
      return office_;
  }
  // Only a value outside the enumeration gets here: a programming error.
  text::fatal_error("vq::pipeline: unknown document family");
}

// Loading.

std::expected<std::vector<std::byte>, std::string> read_whole(const std::filesystem::path& path, Env& env) {
  auto bytes = env.read_file(path);
  // Only the error is reworded; on success the bytes pass through as the Env gave them.
  if (!bytes) return std::unexpected(fmt::format("Lecture impossible : {}", bytes.error()));
  return bytes;
}

std::expected<LoadedDocument, std::string> load_with(DocumentServices& services, const std::filesystem::path& path,
                                                     Env& env) {
  const std::string extension = lower_extension(path);
  // The row is searched by the lowered extension, because the table matches exactly and holds
  // lower case only.
  const DocumentFormat* format = find_format(extension);
  // A refused file is never opened.
  if (format == nullptr || !format->family) return std::unexpected(refusal_message(extension));
  // The service receives the row as well as the path, so it need not look the format up again.
  return services.service(*format->family).load(path, *format, env);
}

std::expected<LoadedDocument, std::string> load_document(pdf::EngineSession& session,
                                                         const std::filesystem::path& path, Env& env) {
  // The services live for this call alone, while the session stays with the caller. The other
  // public forms below follow the same pattern.
  EngineServices services(session);
  return load_with(services, path, env);
}

void drop_loaded_document(LoadedDocument document) {
  // Taking the document by value is the release: its bytes and extension go
  // when this returns.
  static_cast<void>(document);
}

// Analysis.

std::expected<records::Analysis, std::string> analyse_with(DocumentServices& services, const LoadedDocument& document,
                                                           const detect::TermList& terms) {
  // The family comes from the format recorded at loading, not from the file's name.
  return services.service(family_of(document.source_format)).analyse(document, terms);
}

std::expected<records::Analysis, std::string> analyse_document(pdf::EngineSession& session,
                                                               const LoadedDocument& document,
                                                               const detect::TermList& terms) {
  EngineServices services(session);
  return analyse_with(services, document, terms);
}

// Output.

std::unordered_set<std::string> enabled_ids(std::span<const records::Detection> detections) {
  // A set, so detections that share an id count once; the result is empty when nothing is enabled.
  std::unordered_set<std::string> ids;
  for (const auto& detection : detections)
    if (detection.enabled) ids.insert(detection.id);
  return ids;
}

std::expected<BuildOutput, std::string> build_output_with(DocumentServices& services, const LoadedDocument& document,
                                                          const TreatedFindings& findings,
                                                          const detect::TermList& terms,
                                                          std::unordered_set<std::string> selected,
                                                          records::ExportMode mode, PseudonymMemory& memory) {
  // One service carries the whole build: the bytes that its write produces are checked by its
  // verify_output and finished by its output_file.
  DocumentService& service = services.service(family_of(document.source_format));
  // A family without a writer refuses before any number is taken.
  if (auto refusal = service.output_refusal(document)) return std::unexpected(std::move(*refusal));

  // Numbering works on the caller's memory. If a later step fails, nothing here undoes it, so a
  // caller that needs the earlier state must see to that itself. This call and treated_terms both
  // read `selected`, so they have to come before its release below.
  NumberedSelection numbered = number_selection(findings, selected, mode, memory);
  const std::vector<std::string> treated = treated_terms(terms, findings, selected);
  // As many ids as findings: they go before the writer's peak.
  { [[maybe_unused]] const auto released = std::move(selected); }
  BuildOutput output;
  // The writer takes the items: they are gone before the output is read
  // back.
  auto written = service.write(document, std::move(numbered.replacements), mode, treated);
  if (!written) return std::unexpected(written.error());
  // Made once the writer, whose memory peaks at its end, is done.
  output.checked_values = service.checked_values(numbered.selected, treated);
  // Only the report is moved out here; written->bytes must stay intact for the verification that
  // follows.
  output.report = std::move(written->report);
  // The check reads the bytes as the writer left them, before output_file takes them.
  auto verification = service.verify_output(document, written->bytes, output.checked_values, numbered.ocr_pages,
                                            numbered.finding_pages);
  // An error means that the check gave no result. A result, whatever it says, is stored in
  // output.verification and the build goes on, so the caller has to read it.
  if (!verification) return std::unexpected(verification.error());
  output.verification = std::move(*verification);

  // Takes the bytes by move, which is why it comes after the verification.
  auto bytes = service.output_file(document, std::move(written->bytes));
  if (!bytes) return std::unexpected(bytes.error());
  output.bytes = std::move(*bytes);
  // Built from the selection and the memory after numbering, so the entries can carry the
  // pseudonyms just given.
  output.entries = correspondence_entries(numbered.selected, memory);
  // Moved only now, because verify_output above still needed the pages.
  output.ocr_pages = std::move(numbered.ocr_pages);
  return output;
}

std::expected<BuildOutput, std::string> build_output(pdf::EngineSession& session, const LoadedDocument& document,
                                                     const TreatedFindings& findings,
                                                     const detect::TermList& terms,
                                                     std::unordered_set<std::string> selected,
                                                     records::ExportMode mode, PseudonymMemory& memory) {
  EngineServices services(session);
  return build_output_with(services, document, findings, terms, std::move(selected), mode, memory);
}

// Analysis and output in one call, with the detections that the analysis left enabled as the
// selection. Both steps share one EngineServices.
std::expected<AnalysedOutput, std::string> analyse_and_build_output(pdf::EngineSession& session,
                                                                    const LoadedDocument& document,
                                                                    const detect::TermList& terms,
                                                                    records::ExportMode mode, PseudonymMemory& memory) {
  EngineServices services(session);
  auto analysis = analyse_with(services, document, terms);
  if (!analysis) return std::unexpected(std::move(analysis.error()));
  // The build borrows the detections, so the analysis may be moved only in the return below, once
  // the build is over.
  auto output = build_output_with(services, document, analysis->detections, terms,
                                  enabled_ids(analysis->detections), mode, memory);
  if (!output) return std::unexpected(std::move(output.error()));
  return AnalysedOutput{std::move(*analysis), std::move(*output)};
}

// Restoring.

std::unordered_map<std::string, std::string> value_map(std::span<const table::Correspondence> entries) {
  std::unordered_map<std::string, std::string> values;
  // With entries for "nom_1" and then "NOM_1", both keys become "NOM_1" and the second entry's
  // value remains. Whoever searches the map has to upper-case the pseudonym in the same way.
  for (const auto& entry : entries)
    values.insert_or_assign(text::to_upper(entry.pseudonym), table::longest_by_chars(entry.values));
  return values;
}

std::expected<records::RestoredDocument, std::string> restore_with(DocumentServices& services,
                                                          const std::filesystem::path& path,
                                                          std::span<const table::Correspondence> entries, Env& env) {
  const std::string extension = lower_extension(path);
  // Reading first means that a missing file is reported as such even when its extension could not
  // be restored.
  auto bytes = env.read_file(path);
  if (!bytes) return std::unexpected(text::step_error("Lecture impossible", bytes.error()));

  const DocumentFormat* format = find_format(extension);
  // Narrower than loading: a .doc has a family and can be loaded, but its conversion is not none,
  // so it is refused here.
  if (format == nullptr || !is_restored_by_family(*format)) return std::unexpected(std::string(unrestorable_message()));
  return services.service(*format->family).restore(*bytes, *format, entries);
}

std::expected<records::RestoredDocument, std::string> restore_document(pdf::EngineSession& session,
                                                              const std::filesystem::path& path,
                                                              std::span<const table::Correspondence> entries,
                                                              Env& env) {
  EngineServices services(session);
  return restore_with(services, path, entries, env);
}

// One file of a batch.

namespace {

// The zero case is tested first, so a scan in which nothing was treated gets the cleaned-copy
// message even though its status is a_relire.
std::string outcome_message(std::uint64_t treated, ItemStatus status) {
  if (treated == 0) return "Aucune donnée détectée : copie nettoyée (métadonnées retirées).";
  if (status == ItemStatus::a_relire)
    return fmt::format("{} donnée(s) traitée(s), vérifié. Lu par OCR : relisez le résultat.", treated);
  return verified_message(treated);
}

}  // namespace

// Takes one file through loading, analysis, build and export. Failures are not returned as errors:
// the item carries the message, and unless the export was blocked it keeps the status that
// new_item gave it. The caller therefore gets an item for every file, with entries only after a
// pseudonymised success.
TreatedFile process_with(DocumentServices& services, const BatchFile& file, PseudonymMemory& memory, Env& env) {
  TreatedFile treated{new_item(file.source), {}};
  Item& item = treated.item;
  auto document = load_with(services, file.source, env);
  if (!document) {
    item.message = std::move(document.error());
    return treated;
  }
  auto analysis = analyse_with(services, *document, file.terms);
  if (!analysis) {
    item.message = std::move(analysis.error());
    return treated;
  }

  // Counts everything found, whereas item.treated counts the distinct enabled ids: 12 detections
  // of which 9 are enabled, each with its own id, give 12 and 9.
  item.detections = analysis->detections.size();
  item.warnings = analysis->warnings;
  std::unordered_set<std::string> selected = enabled_ids(analysis->detections);
  // Read before the lambda below moves the set into the build; afterwards the size would no longer
  // be reliable.
  item.treated = selected.size();

  const FolderExport request{file.folder, file.source, document->out_ext, file.mode, false, {}};
  // The build must number through the memory that export_to_folder passes to the lambda, not
  // through `memory` directly. The lambda captures by reference, so it may run only during this
  // call, while the document and the analysis are alive.
  auto written = export_to_folder(
      request,
      [&](PseudonymMemory& numbering) {
        // Called once: the ids go to the build.
        return build_output_with(services, *document, analysis->detections, file.terms, std::move(selected),
                                 file.mode, numbering);
      },
      memory, env);
  if (!written) {
    // Only a blocked export turns into refuse; other export failures leave the status as it was
    // and are told by the message.
    if (written.error().blocked) item.status = ItemStatus::refuse;
    item.message = std::move(written.error().message);
    return treated;
  }

  // One recognised page is enough, so a PDF with a single OCR page asks for rereading. A picture
  // does so even if its list of pages is empty.
  const bool reread = !analysis->ocr_pages.empty() || is_picture(document->source_format);
  // A POSIX path may hold bytes that are not valid UTF-8. The conversion is lossy, so this text
  // may differ from the real file name.
  item.output = text::lossy_utf8(written->path.native());
  item.status = reread ? ItemStatus::a_relire : ItemStatus::ok;
  item.message = outcome_message(item.treated, item.status);
  // In other modes the entries stay empty, whatever the build produced.
  if (file.mode == records::ExportMode::pseudonymise) treated.entries = std::move(written->built.entries);
  return treated;
}

TreatedFile process_document_to_folder(pdf::EngineSession& session, const BatchFile& file, PseudonymMemory& memory,
                                       Env& env) {
  // The pages recognised for this file and its output serve no later file:
  // they go once it is done, so that a batch of scans does not grow with its
  // length.
  pdf::PdfEngine& engine = session.engine();
  // The mark has to be taken before any service runs; pages recognised earlier in the session are
  // then kept.
  const auto recognised = engine.recognised_mark();
  TreatedFile treated;
  {
    // The inner block ends the services before the engine forgets the pages, while `treated`,
    // declared outside it, survives.
    EngineServices services(session);
    treated = process_with(services, file, memory, env);
  }
  // Reached for a failed file too, since process_with reports failure inside the item it returns.
  engine.forget_recognised_since(recognised);
  return treated;
}

}  // namespace vq::pipeline
