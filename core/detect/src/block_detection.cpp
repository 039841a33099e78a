// Overlap resolution of one piece of text.
#include "vq/detect/block_detection.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <set>

namespace vq::detect {
namespace {

// The user's own terms: "Ajouté par vous" in UTF-8 (16 bytes).
constexpr std::string_view kUserTermReason = "Ajout\xc3\xa9 par vous";
constexpr unsigned kUserTermPriority = 100;

// The spans kept so far. Kept spans never overlap one another, so the
// non-empty ones are disjoint and ordered by start and by end alike: of those
// that start before a span's end, the last one reaches furthest, and it alone
// needs testing. Empty spans (no rule makes one, but nothing forbids them)
// overlap only a span that strictly surrounds them; they are kept apart.
class KeptSpans {
 public:
  // Whether [start, end) overlaps a kept span: for a kept [a, b), a < end and
  // start < b.
  bool overlaps(std::size_t start, std::size_t end) const {
    auto it = spans_.lower_bound(end);
    if (it != spans_.begin() && std::prev(it)->second > start) return true;
    const auto point = points_.upper_bound(start);
    return point != points_.end() && *point < end;
  }

  void add(std::size_t start, std::size_t end) {
    if (start < end) {
      spans_.emplace(start, end);
    } else {
      points_.insert(start);
    }
  }

 private:
  std::map<std::size_t, std::size_t> spans_;  // start -> end, non-empty spans
  std::set<std::size_t> points_;              // empty spans
};

}  // namespace

unsigned finding_priority(const Finding& f) {
  if (std::string_view(f.reason).starts_with(kUserTermReason)) return kUserTermPriority;
  return category_priority(f.category);
}

void sort_findings_by_priority(std::vector<Finding>& findings) {
  std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
    const unsigned pa = finding_priority(a);
    const unsigned pb = finding_priority(b);
    if (pa != pb) return pa > pb;
    const std::size_t la = a.end - a.start;
    const std::size_t lb = b.end - b.start;
    if (la != lb) return la > lb;
    return a.start < b.start;
  });
}

void sort_findings_by_start(std::vector<Finding>& findings) {
  std::stable_sort(findings.begin(), findings.end(),
                   [](const Finding& a, const Finding& b) { return a.start < b.start; });
}

std::vector<Finding> resolve_overlaps(std::vector<Finding> findings) {
  sort_findings_by_priority(findings);
  KeptSpans kept_spans;
  std::vector<Finding> kept;
  kept.reserve(findings.size());
  for (Finding& f : findings) {
    if (kept_spans.overlaps(f.start, f.end)) continue;
    kept_spans.add(f.start, f.end);
    kept.push_back(std::move(f));
  }
  sort_findings_by_start(kept);
  return kept;
}

}  // namespace vq::detect
