/*
 * Chooses the service from the format recorded in the loaded document, so no path or extension is
 * looked at again here. The public form builds an EngineServices on the session for the one call
 * and then runs the same dispatch.
 */
#include "vq/pipeline/document_analysis.h"

#include "document_road.h"
#include "engine_services.h"

namespace vq::pipeline {

std::expected<records::Analysis, std::string> analyse_with(DocumentServices& services, const LoadedDocument& document,
                                                           const detect::TermList& terms) {
  return services.service(family_of(document.source_format)).analyse(document, terms);
}

std::expected<records::Analysis, std::string> analyse_document(pdf::EngineSession& session,
                                                               const LoadedDocument& document,
                                                               const detect::TermList& terms) {
  EngineServices services(session);
  return analyse_with(services, document, terms);
}

}  // namespace vq::pipeline
