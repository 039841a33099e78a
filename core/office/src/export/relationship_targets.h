// The targets of a relationship file rewritten for an export. Pure; any
// thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "export/terms_pattern.h"

namespace vq::office {

// The relationship file with its targets rewritten (see scrub_side_entry),
// or nothing when no target changes or the file cannot be read as XML.
// `external_links`: the file belongs to an external link of a workbook.
[[nodiscard]] std::optional<std::string> rewrite_relationship_targets(std::string_view text, bool external_links,
                                                        const TermsPattern& targets);

}  // namespace vq::office
