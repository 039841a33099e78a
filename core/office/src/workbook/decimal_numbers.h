// Numbers as a worksheet writes them: unsigned indices and styles, and the
// decimal syntax of cell values. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vq::office {

// An optional '+', then ASCII digits only, within 64 bits.
[[nodiscard]] std::optional<std::uint64_t> read_unsigned(std::string_view text);

// An optional sign, digits with an optional fraction (at least one digit),
// an optional exponent; "inf", "nan", hexadecimal and a value too large for
// a double are no number. A value too small for a double reads as zero.
[[nodiscard]] std::optional<double> read_decimal(std::string_view text);

}  // namespace vq::office
