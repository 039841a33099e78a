// The user's terms that an export treats wherever a document stores them,
// beyond the findings that hold them: a surname given as a term and met in
// the text only inside a full name is treated on its own in a picture's alt
// text, a chart's cache or a defined name, and the verification searches it.
//
// Pure; any thread.
#pragma once

#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "vq/detect/options.h"
#include "vq/pipeline/pseudonym_numbering.h"
#include "vq/records/analysis.h"

namespace vq::pipeline {

// The trimmed values of the terms that are not settings, in their order,
// each once by its comparison form (normalize_for_match), that no finding
// left unselected and no generalised finding holds as whole words: a value
// the user chose to keep somewhere, or that a generalised value may still
// show, is left to its findings.
[[nodiscard]] std::vector<std::string> treated_terms(const detect::TermList& terms,
                                                     const TreatedFindings& findings,
                                                     const std::unordered_set<std::string>& selected);

}  // namespace vq::pipeline
