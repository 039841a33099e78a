// Texts across the engine's boundary, where they are UTF-16 in unsigned short
// units (FPDF_WIDESTRING), null-terminated on the way in. The conversions and
// their reading of a lone surrogate are vq::text's; these only change the
// unit type and handle the terminator.
//
// Pure functions; any thread.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vq::pdf {

// Null-terminated UTF-16 for FPDFText_SetText.
[[nodiscard]] std::vector<unsigned short> wide_text(std::string_view utf8);

// The UTF-8 text of units an engine call filled in, up to the first null
// unit or the end of the span.
[[nodiscard]] std::string narrow_text(std::span<const unsigned short> units);

}  // namespace vq::pdf
