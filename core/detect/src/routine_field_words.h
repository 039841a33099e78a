// A quick test that can rule a profile field out for a whole text: every
// match of a field's expression holds a match of the field's own label
// words, so when those words occur nowhere the expression need not run. The
// label words alone make a pattern that the engine scans several times
// faster than the full expression with its word boundaries and number words.
//
// The table of label-word patterns of the built-in profiles is built once, at
// first use (concurrent first callers wait for it), and then only read: safe
// to call from any number of threads at once.
#pragma once

#include <string_view>

#include "vq/detect/catalogue.h"

namespace vq::detect::routine {

// False only when `field`, a field of the built-in profiles, cannot match
// anywhere in `text`; true for any other field.
[[nodiscard]] bool field_words_may_occur(const ProfileField& field, std::string_view text);

}  // namespace vq::detect::routine
