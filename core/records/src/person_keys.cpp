// The detection records' side of person key unification.
#include "vq/records/person_keys.h"

#include <algorithm>

#include "vq/detect/parallel.h"
#include "vq/detect/person_keys.h"

namespace vq::records {
namespace {

// Persons given their keys at a time, and how many a thread should have at
// least.
constexpr std::size_t kPersonsPerRange = 4096;
constexpr std::size_t kPersonsPerThread = 32768;
// Findings read at a time when looking for the persons.
constexpr std::size_t kScanStretch = 65536;

}  // namespace

void group_page_items(std::vector<Detection>& detections) {
  // Only persons are read or changed by the unification: the others are
  // left out of it.
  // A long list is read in stretches on a few threads, each stretch's
  // persons listed apart, then put one after the other.
  const std::size_t threads = detect::thread_count_for(detections.size(), kPersonsPerThread);
  std::vector<std::vector<std::size_t>> in_stretch((detections.size() + kScanStretch - 1) / kScanStretch);
  detect::parallel_for(in_stretch.size(), 1, threads, [&](std::size_t begin, std::size_t end) {
    for (std::size_t r = begin; r < end; ++r) {
      for (std::size_t i = r * kScanStretch; i < std::min(detections.size(), (r + 1) * kScanStretch); ++i) {
        if (detections[i].category == detect::Category::personne) in_stretch[r].push_back(i);
      }
    }
  });
  std::vector<std::size_t> persons;
  for (const std::vector<std::size_t>& stretch : in_stretch) persons.insert(persons.end(), stretch.begin(), stretch.end());
  std::vector<detect::PersonKeySource> sources(persons.size());
  detect::parallel_for(persons.size(), kPersonsPerRange, detect::thread_count_for(persons.size(), kPersonsPerThread),
                       [&](std::size_t begin, std::size_t end) {
                         for (std::size_t p = begin; p < end; ++p) {
                           const Detection& d = detections[persons[p]];
                           sources[p] = {d.category, d.text, d.key};
                         }
                       });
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
