// The text form of a document: its bytes decoded and cut into lines.
// Pure; any thread.
#pragma once

#include <string_view>

#include "vq/office/office_document.h"

namespace vq::office {

// UTF-8 (a leading mark dropped); UTF-16 behind its byte-order mark; any
// other bytes as Windows-1252. Never fails.
[[nodiscard]] TextLines read_text_lines(std::string_view bytes);

}  // namespace vq::office
