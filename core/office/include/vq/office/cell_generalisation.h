// The coarser forms a spreadsheet cell can keep instead of being hidden: the
// year of a date, its month and year, the département of a postal code, the
// range of ten of a number, the initials of a name.
//
// A pure function; any thread. Its two patterns are compiled once, on first
// use.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vq::office {

// The value of the cell under `rule` ("annee", "mois", "departement",
// "tranche" or "initiales", compared exactly), or nothing when the rule does
// not apply to the text or is none of these. The text is trimmed first.
[[nodiscard]] std::optional<std::string> generalise_cell_value(std::string_view text, std::string_view rule);

}  // namespace vq::office
