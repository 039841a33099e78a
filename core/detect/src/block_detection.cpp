// Block detection: the routine, the spreading of what it found, and the
// overlap resolution of one piece of text.
#include "block_detection.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <set>

#include "shared_search.h"
#include "written_names.h"
#include "vq/text/regex.h"
#include "vq/detect/detect.h"
#include "vq/detect/reasons.h"

namespace vq::detect {
namespace {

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
  if (is_user_term_reason(f.reason)) return kUserTermPriority;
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
  // The two stable sorts run over small records, not over the findings with
  // their three strings each: on a long text that is most of the time.
  struct Rank {
    unsigned priority;
    std::size_t length;
    std::size_t start;
    std::size_t index;
  };
  std::vector<Rank> ranks;
  ranks.reserve(findings.size());
  for (std::size_t i = 0; i < findings.size(); ++i) {
    const Finding& f = findings[i];
    ranks.push_back(Rank{finding_priority(f), f.end - f.start, f.start, i});
  }
  std::stable_sort(ranks.begin(), ranks.end(), [](const Rank& a, const Rank& b) {
    if (a.priority != b.priority) return a.priority > b.priority;
    if (a.length != b.length) return a.length > b.length;
    return a.start < b.start;
  });

  KeptSpans kept_spans;
  std::vector<Rank> kept;
  kept.reserve(ranks.size());
  for (const Rank& r : ranks) {
    const Finding& f = findings[r.index];
    if (kept_spans.overlaps(f.start, f.end)) continue;
    kept_spans.add(f.start, f.end);
    kept.push_back(r);
  }
  std::stable_sort(kept.begin(), kept.end(), [](const Rank& a, const Rank& b) { return a.start < b.start; });

  std::vector<Finding> out;
  out.reserve(kept.size());
  for (const Rank& r : kept) out.push_back(std::move(findings[r.index]));
  return out;
}

std::vector<Finding> detail::settle_block(std::string_view text, std::vector<Finding> findings,
                                          WordSearch& search) {
  // The routine's own findings are the values to spread: read in place, as
  // the spreading adds to the list only once it has read them all.
  const text::RegexSubjectScope scope(text);
  propagate_findings(text, findings, findings, search);
  std::vector<Finding> settled = resolve_overlaps(std::move(findings));
  std::vector<Finding*> people;
  for (Finding& f : settled) people.push_back(&f);
  confirm_guessed_names(people);
  return settled;
}

std::vector<Finding> detect_block(std::string_view text, const TermList& terms) {
  return detect_block_under(text, read_detection_options(terms));
}

std::vector<Finding> detect_block_under(std::string_view text, const DetectionOptions& options) {
  // The user terms and the spreading read the text through one search.
  detail::WordSearch search(text);
  std::vector<Finding> findings = detail::detect(text, options, search);
  return detail::settle_block(text, std::move(findings), search);
}

}  // namespace vq::detect
