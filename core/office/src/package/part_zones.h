// A text part read in two steps (read_xml_part takes both), so that a
// package's zones can be given their room once, for all its parts, before
// any is collected; a package's parts view the entries the package keeps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "vq/office/xml_part.h"

namespace vq::office {

// The part's events, viewing `bytes`, and in `zone_tags` at least as many
// as the zones that come of it: no more than its start tags that open a
// zone, nor than its texts. Fails as read_xml_part does.
// Requires: `bytes` outlives the part and every copy of it.
[[nodiscard]] std::expected<XmlPart, std::string> read_part_events(std::uint8_t kind, std::string_view name,
                                                                   std::string_view bytes, std::size_t& zone_tags);

// Appends the zones of a part read by read_part_events to `segments`, as
// read_xml_part does.
void append_part_zones(std::uint8_t kind, const XmlPart& part, std::string_view label, std::uint32_t part_position,
                       std::vector<TextSegment>& segments);

}  // namespace vq::office
