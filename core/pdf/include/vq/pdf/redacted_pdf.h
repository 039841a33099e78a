// The masked or pseudonymised copy of a PDF: every selected finding taken out
// of the page text, blacked out in the images beneath it and covered by an
// opaque rectangle (black, or pale with the pseudonym written on it), in a new
// document that carries only the source's pages, without annotations.
//
// write_redacted_pdf runs on the caller's thread under the caller's engine
// session. The records are plain values.
#pragma once

#include <array>
#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vq/pdf/engine.h"
#include "vq/records/output.h"

namespace vq::pdf {

// One area covered on a page.
struct RedactionZone {
  std::array<float, 4> rect{};            // x0, y0, x1, y1 in page space, unpadded
  std::optional<std::size_t> char_index;  // first character of the line it covers; absent for areas and boxes
  std::optional<std::string> label;       // the pseudonym written on it
  bool operator==(const RedactionZone&) const = default;
};

struct RedactedPdf {
  std::vector<std::byte> bytes;
  std::vector<std::string> warnings;  // in the order they arose, pages numbered from 1
  std::size_t zones = 0;
  std::size_t text_objects_rewritten = 0;
  std::size_t images_modified = 0;
  std::size_t annotations_removed = 0;
};

// Items name characters of each page's own text layer (start..end) and
// rectangles in page space; items on pages the document lacks are ignored.
// Errors: those of open_pdf unchanged, else "{step} : {detail}" for the engine
// step that failed; nothing is returned then.
std::expected<RedactedPdf, std::string> write_redacted_pdf(EngineSession& session, std::span<const std::byte> bytes,
                                                           std::span<const records::ReplacementItem> items,
                                                           bool pseudonymise);

}  // namespace vq::pdf
