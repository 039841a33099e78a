// The masked or pseudonymised copy of a PDF: every selected finding taken out
// of the page text, blacked out in the images beneath it and covered by an
// opaque rectangle (black, or pale with the pseudonym written on it), in a new
// document that carries only the source's pages, without annotations.
//
// write_redacted_pdf runs on the caller's thread under the caller's engine
// session. The records are plain values.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vq/pdf/engine.h"
#include "vq/records/char_index.h"
#include "vq/records/output.h"
#include "vq/records/page_rect.h"

namespace vq::pdf {

// One area covered on a page.
struct RedactionZone {
  records::PageRect rect;                        // unpadded
  std::optional<records::CharIndex> char_index;  // first character of the line it covers; absent for areas and boxes
  std::optional<std::string> label;              // the pseudonym written on it
  bool operator==(const RedactionZone&) const = default;
};

// Items name characters of each page's own text layer (start..end) and
// rectangles in page space; items on pages the document lacks are ignored.
// The report's warnings number pages from 1. Errors: those of open_pdf
// unchanged, else "{step} : {detail}" for the engine step that failed;
// nothing is returned then.
[[nodiscard]] std::expected<records::RedactionOutput, std::string> write_redacted_pdf(EngineSession& session,
                                                                                      std::span<const std::byte> bytes,
                                                                                      std::span<const records::ReplacementItem> items,
                                                                                      records::ExportMode mode);

}  // namespace vq::pdf
