// Fields the user defines in the settings ("champ" terms of the option list):
// reading them into records, the code that prefixes their findings' keys, the
// pattern made of their words, and STRING_INTERNER, which keeps one copy of
// each distinct pattern text for the life of the process.
//
// user_field_entries, user_field_code and user_field_pattern are pure.
// intern_pattern takes the interner's mutex for one lookup or insertion;
// the texts it returns are never moved or freed and are read without a lock.
// Everything here may be called from any number of threads at once.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "vq/detect/options.h"

namespace vq::detect {

struct UserField {
  std::string label;  // shown in the findings' reason
  std::string code;   // 'A'-'Z' and '_', at most 16 characters, never empty
  std::string words;  // the words announcing a value in the documents
};

// One record per valid "champ" term ("champ", U+001F, label '|' words), in
// the order of the terms; malformed terms are passed over silently.
[[nodiscard]] std::vector<UserField> user_field_entries(const TermList& terms);

// The key prefix derived from a label: 'Numéro d'adhérent' -> "NUMERO_D_ADHEREN";
// "CHAMP" when the label has no ASCII letter once folded.
[[nodiscard]] std::string user_field_code(std::string_view label);

// The label pattern of a user field: its words split at white space, each
// read literally, joined by blanks ("[ ]+").
[[nodiscard]] std::string user_field_pattern(std::string_view words);

// The process-wide copy of `text`: equal texts give the same address.
[[nodiscard]] std::string_view intern_pattern(std::string_view text);

}  // namespace vq::detect
