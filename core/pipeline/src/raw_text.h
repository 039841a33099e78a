// The raw content of a written PDF read as text, for the export
// verification's search of what no page shows. Pure; any thread.
#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace vq::pipeline {

// pdf::pdf_raw_content of the file with ill-formed UTF-8 replaced by U+FFFD.
// The pieces are joined with "\n", which no ill-formed sequence spans, so the
// file and each stream read exactly as they would on their own.
[[nodiscard]] std::string pdf_raw_text(std::span<const std::byte> file);

}  // namespace vq::pipeline
