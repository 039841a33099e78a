/*
 * Finds the open document a command acts on and writes its analysis as JSON. The pointers handed
 * out lead into the open list itself, so they hold only while the `documents` lock is kept and the
 * list is not changed.
 */
#include "documents.h"

#include "arguments.h"
#include "vq/records/json.h"

namespace vq::commands {

std::expected<OpenDocument*, std::string> current_document(OpenDocuments& documents) {
  if (documents.current) {
    for (OpenDocument& d : documents.list) {
      if (d.id == *documents.current) return &d;
    }
  }
  // Reached with no current id, and also when that id is no longer in the list.
  return std::unexpected(std::string(kNoDocument));
}

std::expected<OpenDocument*, std::string> named_or_current_document(OpenDocuments& documents,
                                                                   std::optional<std::uint32_t> doc) {
  if (!doc) return current_document(documents);
  for (OpenDocument& d : documents.list) {
    if (d.id == *doc) return &d;
  }
  return std::unexpected(std::string(kClosedDocument));
}

pipeline::TreatedFindings detections_to_treat(const OpenDocument& document) {
  return {document.analysis.detections, document.selections};
}

std::string analysis_to_json(records::Analysis analysis) {
  records::JsonWriter out;
  records::serialize_analysis(analysis, out);
  return out.take();
}

std::string document_analysis_json(const OpenDocument& document, AnalysisScope scope) {
  records::JsonWriter out;
  if (scope == AnalysisScope::whole) {
    records::serialize_analysis(document.analysis, document.selections, out);
  } else {
    // Only the format and classification are copied; the shell's own detections stay empty, so the
    // hand selections passed beside it are the only ones written.
    records::Analysis shell;
    shell.format = document.analysis.format;
    shell.classification = document.analysis.classification;
    records::serialize_analysis(shell, document.selections, out);
  }
  return out.take();
}

std::expected<AnalysisScope, std::string> read_analysis_scope(ArgumentReader& args) {
  auto only_hand = args.optional_boolean("selections_seules");
  if (!only_hand) return std::unexpected(only_hand.error());
  return *only_hand ? AnalysisScope::hand_selections : AnalysisScope::whole;
}

}  // namespace vq::commands
