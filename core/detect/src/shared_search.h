// The routine and the spreading as the block and document detection run
// them: the built-in passes apart from the option passes, so that a document
// runs them once per block, and one word search of the text read by the
// user's terms and by every spreading, so that the text is folded and its
// words indexed once per block rather than once per pass.
//
// A WordSearch serves one thread: these run on the caller's, like the public
// functions they stand behind.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <span>
#include <string_view>
#include <vector>

#include "vq/detect/detection_options.h"
#include "vq/detect/finding.h"
#include "word_search.h"

namespace vq::detect::detail {

// The findings of the passes that read no option, in the routine's order:
// what detect gives under an empty option list.
[[nodiscard]] std::vector<Finding> built_in_findings(std::string_view text);

// What detect gives under `options`, its user terms looked for through
// `search`. `built_in`, when given, is built_in_findings(text), made once for
// this text: the routine then does not run those passes again.
// Requires: search was built for text.
[[nodiscard]] std::vector<Finding> detect(std::string_view text, const DetectionOptions& options, WordSearch& search,
                                          std::optional<std::vector<Finding>> built_in = std::nullopt);

// What propagate_findings gives, every value looked for through `search`,
// but with the added findings left after the others rather than the list
// sorted by start: detect_block orders the list itself when it settles the
// overlaps.
// `known` may be `findings` itself: it is read only before findings grows.
// Requires: search was built for text.
void propagate_findings(std::string_view text, std::vector<Finding>& findings, std::span<const Finding> known,
                        WordSearch& search);

// Folded first name -> the keys of the known persons who bear it. A first
// name borne by two persons is never spread alone.
using FirstNameKeys = std::unordered_map<std::string, std::set<std::string>>;
[[nodiscard]] FirstNameKeys first_name_keys(std::span<const Finding* const> known);

// What the overload above does with `first_name_keys` made over a longer
// list than `known`: the values of the longer list that are left out of
// `known` then change nothing in what the others spread.
void propagate_findings(std::string_view text, std::vector<Finding>& findings, std::span<const Finding* const> known,
                        WordSearch& search, const FirstNameKeys& first_name_keys);

// The forms of a known value that the spreading looks for, given the first
// names of all the known values; none for a value that was itself spread.
[[nodiscard]] std::vector<std::string> spread_forms(const Finding& source, const FirstNameKeys& first_name_keys);

// detect_block's end: `findings`, the routine's over text, spread in the
// text and settled so that none overlaps another, ordered by start.
// Requires: search was built for text.
[[nodiscard]] std::vector<Finding> settle_block(std::string_view text, std::vector<Finding> findings,
                                                WordSearch& search);

}  // namespace vq::detect::detail
