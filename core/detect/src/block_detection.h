// The orderings of a findings list and the settling of overlaps that turn the
// raw findings of one piece of text into spans that never share a byte.
//
// Pure functions over the caller's list: safe to call from any thread on
// lists that are not shared.
#pragma once

#include <vector>

#include "vq/detect/finding.h"

namespace vq::detect {

// The overlap priority of a finding: 100 for the user's own terms (their
// reason passes is_user_term_reason), otherwise its category's.
[[nodiscard]] unsigned finding_priority(const Finding& f);

// Stable: higher priority first, then the longer span, then the earlier start.
void sort_findings_by_priority(std::vector<Finding>& findings);

// Stable, by start ascending.
void sort_findings_by_start(std::vector<Finding>& findings);

// Keeps, in priority order, each finding that overlaps none already kept
// (spans that only touch do not overlap), and returns them ordered by start.
// Among findings equal in priority and span the earlier in `findings` wins.
[[nodiscard]] std::vector<Finding> resolve_overlaps(std::vector<Finding> findings);

}  // namespace vq::detect
