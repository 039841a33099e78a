// Documents the library makes itself: a new empty document and the bytes of
// a document saved in memory. Call from one thread at a time per document.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/handles.h"

namespace vq::pdf {

// A new empty document. Error: "Nouveau document : {engine error}".
[[nodiscard]] std::expected<DocumentHandle, std::string> new_document();

// The whole document as a complete (not incremental) file; absent when the
// engine fails to save it.
[[nodiscard]] std::optional<std::vector<std::byte>> saved_bytes(fpdf::DOCUMENT document);

// A document the engine saved (saved_bytes), opened again; the bytes must
// outlive it. Null when the engine cannot read them.
[[nodiscard]] DocumentHandle read_saved(std::span<const std::byte> bytes);

}  // namespace vq::pdf
