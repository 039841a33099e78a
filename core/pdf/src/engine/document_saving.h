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

// How the buffer of a save is sized: grown as the bytes come, which holds it
// twice over at its last growth; or counted by a first save that keeps
// nothing, for a large document whose streams are compressed already (a
// save then costs little more than writing).
enum class SaveSizing { grown, counted_first };

// The whole document as a complete (not incremental) file; absent when the
// engine fails to save it.
[[nodiscard]] std::optional<std::vector<std::byte>> saved_bytes(fpdf::DOCUMENT document,
                                                                SaveSizing sizing = SaveSizing::grown);

// A document the engine saved (saved_bytes), opened again; the bytes must
// outlive it. Null when the engine cannot read them.
[[nodiscard]] DocumentHandle read_saved(std::span<const std::byte> bytes);

}  // namespace vq::pdf
