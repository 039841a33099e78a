// The segment of a string cell, without building its text: for the readers
// that only need to know whether a cell holds a string. Any thread.
#pragma once

#include <cstdint>
#include <optional>

#include "vq/office/cell_values.h"

namespace vq::office {

// The segment of a shared-string or inline-string cell; nothing for other
// cells and for a string that has no segment.
[[nodiscard]] std::optional<std::uint32_t> string_cell_segment(const CellElement& cell, std::uint32_t part,
                                                               const SegmentIndex& index);

}  // namespace vq::office
