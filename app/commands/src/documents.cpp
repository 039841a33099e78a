#include "documents.h"

#include "vq/records/json.h"

namespace vq::commands {

std::expected<OpenDocument*, std::string> current_document(OpenDocuments& documents) {
  if (documents.current) {
    for (OpenDocument& d : documents.list) {
      if (d.id == *documents.current) return &d;
    }
  }
  return std::unexpected(std::string(kNoDocument));
}

records::Analysis current_analysis(const OpenDocument& document) {
  records::Analysis copy = document.analysis;
  copy.detections.reserve(copy.detections.size() + document.selections.size());
  copy.detections.insert(copy.detections.end(), document.selections.begin(), document.selections.end());
  return copy;
}

std::string analysis_to_json(records::Analysis analysis) {
  records::JsonWriter out;
  records::serialize_analysis(analysis, out);
  return out.take();
}

}  // namespace vq::commands
