// The detection records' side of person key unification.
#include "vq/records/person_keys.h"

#include "vq/detect/parallel.h"
#include "vq/detect/person_keys.h"

namespace vq::records {
namespace {

// Persons given their keys at a time, and how many a thread should have at
// least.
constexpr std::size_t kPersonsPerRange = 4096;
constexpr std::size_t kPersonsPerThread = 32768;

}  // namespace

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
  // Each person's record is its own: a long list is given its keys on a few
  // threads.
  detect::parallel_for(persons.size(), kPersonsPerRange, detect::thread_count_for(persons.size(), kPersonsPerThread),
                       [&](std::size_t begin, std::size_t end) {
                         for (std::size_t p = begin; p < end; ++p) {
                           if (keys[p]) detections[persons[p]].key = std::move(*keys[p]);
                         }
                       });
}

}  // namespace vq::records
