// Which kind of personal data a spreadsheet column holds, judged from the
// text of its header ("Date de naissance", "Téléphone", "Nom", "Matricule").
//
// A pure function; any thread.
#pragma once

#include <optional>
#include <string_view>

#include "vq/detect/category.h"

namespace vq::office {

// The category of the cells under this header, or nothing. Case, accents,
// surrounding blanks and trailing "*", ":" or "." do not matter.
[[nodiscard]] std::optional<detect::Category> classify_column_header(std::string_view header);

}  // namespace vq::office
