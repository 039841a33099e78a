// The option list of an analysis read once: what the detection passes ask of
// it (the user's terms with their keys, the user's fields, the active
// profiles, the document type, the parts of dates to mask, the switched-off
// field codes), so that a document of many blocks reads its list once rather
// than at every block and every pass.
//
// A plain value: owns its texts and points only into the constant
// catalogues; safe to copy and to read from any number of threads.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "vq/detect/catalogue.h"
#include "vq/detect/category.h"
#include "vq/detect/options.h"
#include "vq/detect/user_fields.h"

namespace vq::detect {

// A term the user added, as parse_term reads it.
struct UserTerm {
  Category category = Category::terme;
  std::string value;  // trimmed, as the user wrote it
  std::string key;    // prefix ":" match_key of value: every occurrence shares it
};

struct DetectionOptions {
  std::vector<UserTerm> terms;          // every entry that is not a setting, in order
  std::vector<UserField> fields;        // user_field_entries
  std::vector<const Profile*> profiles; // every "profil" setting naming a profile, in order, repeats included
  const DocType* doctype = nullptr;     // doctype_option
  DateOptions dates;                    // dates_option
  std::vector<std::string> disabled_fields;  // the codes of the "champs_off" setting
  // The trimmed values of the first "doctype" and "profil" settings: an id
  // or "auto". Only the classification reads them; it settles doctype and
  // profiles from them.
  std::optional<std::string> doctype_setting;
  std::optional<std::string> profile_setting;
};

[[nodiscard]] DetectionOptions read_detection_options(const TermList& terms);

}  // namespace vq::detect
