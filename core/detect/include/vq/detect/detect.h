// The detection engine's two doors: `detect`, every rule over one text, and
// `detect_block`, which the pipelines call for one page or block and which
// also spreads each value found and settles overlaps.
//
// Both are pure functions of their arguments: they may run on any number of
// threads at once. They share only the compiled patterns (read-only) and the
// caches of field expressions and user-field patterns, which lock themselves
// for one lookup at a time.
#pragma once

#include <string_view>
#include <vector>

#include "vq/detect/finding.h"
#include "vq/detect/options.h"

namespace vq::detect {

// Every finding of every rule in `text` under the option list `options`
// (normally rewritten by resolve_doctype_and_profile), in the order the rules
// produce them. Findings may overlap; the same value may be found twice.
// Offsets are byte offsets into `text`. Never fails.
// Requires: text is valid UTF-8.
std::vector<Finding> detect(std::string_view text, const TermList& options);

// `detect`, then the further occurrences of every value found, then one
// finding per byte at most: the result never overlaps and is ordered by
// start. Never fails.
// Requires: text is valid UTF-8.
std::vector<Finding> detect_block(std::string_view text, const TermList& terms);

}  // namespace vq::detect
