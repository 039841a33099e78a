// The detection records' side of person key unification.
#include "vq/records/person_keys.h"

#include "vq/detect/person_keys.h"

namespace vq::records {

void group_page_items(std::vector<Detection>& detections) {
  std::vector<detect::PersonKeySource> sources;
  sources.reserve(detections.size());
  for (const Detection& d : detections) sources.push_back({d.category, d.text, d.key});
  std::vector<std::optional<std::string>> keys = detect::unified_person_keys(sources);
  for (std::size_t i = 0; i < detections.size(); ++i) {
    if (keys[i]) detections[i].key = std::move(*keys[i]);
  }
}

}  // namespace vq::records
