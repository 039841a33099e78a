// The detection engine's doors for one text: `detect`, every rule over it,
// and `detect_block`, which also spreads each value found and settles
// overlaps. A whole document goes through detect_document
// (document_detection.h), which runs the same steps block by block.
//
// Both are pure functions of their arguments: they may run on any number of
// threads at once. They share only the compiled patterns (read-only) and the
// caches of field expressions and user-field patterns, which lock themselves
// for one lookup at a time.
#pragma once

#include <string_view>
#include <vector>

#include "vq/detect/detection_options.h"
#include "vq/detect/finding.h"
#include "vq/detect/options.h"

namespace vq::detect {

// Every finding of every rule in `text` under the option list `options`, in
// the order the rules produce them. Findings may overlap; the same value may
// be found twice. Offsets are byte offsets into `text`. Never fails.
// Requires: text is valid UTF-8.
[[nodiscard]] std::vector<Finding> detect(std::string_view text, const TermList& options);

// `detect`, then the further occurrences of every value found, then one
// finding per byte at most: the result never overlaps and is ordered by
// start. Never fails.
// Requires: text is valid UTF-8.
[[nodiscard]] std::vector<Finding> detect_block(std::string_view text, const TermList& terms);

// detect_block under options already read, such as those a classification
// settled (ResolvedClassification::options).
// Requires: text is valid UTF-8.
[[nodiscard]] std::vector<Finding> detect_block_under(std::string_view text, const DetectionOptions& options);

}  // namespace vq::detect
