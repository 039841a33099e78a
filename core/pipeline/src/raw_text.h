// The raw content of a written PDF read as text, for the export
// verification's search of what no page shows. Pure; any thread.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string_view>

namespace vq::pipeline {

// The pieces of pdf::visit_raw_content, in order, each with ill-formed UTF-8
// replaced by U+FFFD. Each piece is read alone, so the file and each stream
// read exactly as they would on their own.
void visit_pdf_raw_text(std::span<const std::byte> file, const std::function<void(std::string_view)>& visit);

}  // namespace vq::pipeline
