/*
 * Builds one output from a loaded document and the chosen detections. The selection is numbered
 * first, which yields the replacements to write and the pages to read back; the service then
 * writes, its result is read back and searched, and only then is it turned into the final file.
 * The order matters, because the search needs the written form and finish takes those bytes over.
 * Each failing step returns its error at once, with no partial output.
 */
#include "vq/pipeline/output_building.h"

#include <utility>

#include "document_road.h"
#include "engine_services.h"
#include "vq/pipeline/export_verification.h"

namespace vq::pipeline {

// Gives the default selection; detections sharing an id collapse into one entry, and the set is
// empty when none is enabled.
std::unordered_set<std::string> enabled_ids(std::span<const records::Detection> detections) {
  std::unordered_set<std::string> ids;
  for (const auto& detection : detections)
    if (detection.enabled) ids.insert(detection.id);
  return ids;
}

std::expected<BuildOutput, std::string> build_output_with(DocumentServices& services, const LoadedDocument& document,
                                                          std::span<const records::Detection> detections,
                                                          const std::unordered_set<std::string>& selected,
                                                          bool pseudonymise, PseudonymMemory& memory) {
  DocumentService& service = services.service(family_of(document.source_format));
  // A family without a writer refuses before any number is taken.
  if (auto refusal = service.output_refusal(document)) return std::unexpected(std::move(*refusal));

  NumberedSelection numbered = number_selection(detections, selected, pseudonymise, memory);
  BuildOutput output;
  output.values = service.checked_values(numbered.selected);

  // The replacements are passed without a move because output.replacements takes them over below.
  auto written = service.write(document, numbered.replacements, pseudonymise);
  if (!written) return std::unexpected(written.error());
  output.report = std::move(written->report);
  auto shown = service.shown_texts(document, written->bytes, numbered.ocr_pages, numbered.finding_pages);
  if (!shown) return std::unexpected(shown.error());
  // The result is stored, not acted on: a value still found does not make the build fail, so the
  // caller has to consult output.verification.
  output.verification = verify_shown_texts(output.values, *shown);

  auto bytes = service.finish(document, std::move(written->bytes));
  if (!bytes) return std::unexpected(bytes.error());
  output.bytes = std::move(*bytes);
  output.replacements = std::move(numbered.replacements);
  output.entries = std::move(numbered.entries);
  output.ocr_pages = std::move(numbered.ocr_pages);
  return output;
}

std::expected<BuildOutput, std::string> build_output(pdf::EngineSession& session, const LoadedDocument& document,
                                                     std::span<const records::Detection> detections,
                                                     const std::unordered_set<std::string>& selected,
                                                     bool pseudonymise, PseudonymMemory& memory) {
  // The services last for this call only; a caller that already holds a set uses build_output_with
  // directly.
  EngineServices services(session);
  return build_output_with(services, document, detections, selected, pseudonymise, memory);
}

}  // namespace vq::pipeline
