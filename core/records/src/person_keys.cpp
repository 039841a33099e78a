// The detection records' side of person key unification.
#include "vq/records/person_keys.h"

#include "vq/detect/person_keys.h"

namespace vq::records {

void group_page_items(std::vector<Detection>& detections) {
  // Only persons are read or changed by the unification: the others are
  // left out of it.
  std::vector<std::size_t> persons;
  for (std::size_t i = 0; i < detections.size(); ++i) {
    if (detections[i].category == detect::Category::personne) persons.push_back(i);
  }
  std::vector<detect::PersonKeySource> sources;
  sources.reserve(persons.size());
  for (const std::size_t i : persons) sources.push_back({detections[i].category, detections[i].text, detections[i].key});
  std::vector<std::optional<std::string>> keys = detect::unified_person_keys(sources);
  for (std::size_t p = 0; p < persons.size(); ++p) {
    if (keys[p]) detections[persons[p]].key = std::move(*keys[p]);
  }
}

}  // namespace vq::records
