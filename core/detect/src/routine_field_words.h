// A quick test that can rule a profile field out for a whole text: every
// match of a field's expression holds a match of the field's own label
// words, so when those words occur nowhere the expression need not run. The
// label words alone make a pattern that the engine scans several times
// faster than the full expression with its word boundaries and number words.
//
// The table of label-word patterns of the built-in profiles is built once, at
// first use (concurrent first callers wait for it), and then only read: safe
// to call from any number of threads at once.
//
// When every field is asked about at once (the choice of a profile), one
// reading of the text serves them all, and tells more: a pattern made of every
// field's label words with what its expression needs around them (the end of
// the words, number words before or after a weak field's), each followed by a
// callout and the whole by (*FAIL), is tried at every word start, so each
// callout reached names a field whose expression may match there. The field
// expressions read the words only at a word start (after a boundary, a blank
// or an apostrophe), so words met only inside a longer word, or without the
// number words a weak field needs, rule the field out as well.
#pragma once

#include <string_view>
#include <vector>

#include "vq/detect/catalogue.h"

namespace vq::detect::routine {

// False only when `field`, a field of the built-in profiles, cannot match
// anywhere in `text`; true for any other field.
[[nodiscard]] bool field_words_may_occur(const ProfileField& field, std::string_view text);

// Which fields of the built-in profiles may match a text, read from it once.
// Holds a view of the text: it must outlive this value.
class FieldsInText {
 public:
  // False only when the expression of `field` cannot match anywhere in the
  // text.
  [[nodiscard]] bool may_match(const ProfileField& field) const;

 private:
  friend FieldsInText fields_in(std::string_view text);
  std::string_view text_;
  // By the index of a field's words in the shared table; empty when the one
  // reading could not tell, and each field is then asked on its own.
  std::vector<bool> present_;
};

[[nodiscard]] FieldsInText fields_in(std::string_view text);

}  // namespace vq::detect::routine
