// The routine and the spreading as detect_block runs them: both read one
// word search of the text, so that the text is folded and its words indexed
// once per call rather than once per pass that looks for values in it.
//
// A WordSearch serves one thread: these run on the caller's, like the public
// functions they stand behind.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "vq/detect/finding.h"
#include "vq/detect/options.h"
#include "word_search.h"

namespace vq::detect::detail {

// What detect gives, its user terms looked for through `search`.
// Requires: search was built for text.
std::vector<Finding> detect(std::string_view text, const TermList& options, WordSearch& search);

// What propagate_findings gives, every value looked for through `search`,
// but with the added findings left after the others rather than the list
// sorted by start: detect_block orders the list itself when it settles the
// overlaps.
// `known` may be `findings` itself: it is read only before findings grows.
// Requires: search was built for text.
void propagate_findings(std::string_view text, std::vector<Finding>& findings, std::span<const Finding> known,
                        WordSearch& search);

}  // namespace vq::detect::detail
