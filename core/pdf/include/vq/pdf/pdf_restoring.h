// Restoring a pseudonymised PDF: every text object whose whole text, blanks
// at either end aside, is a pseudonym in the exact form the output builder
// writes (vq/detect/pseudonym.h) is replaced by a new text object carrying
// the value it stands for, drawn where the pseudonym was and shrunk to fit
// the label box behind it, in a new document that carries only the pages.
//
// restore_pdf runs on the caller's thread under the caller's engine session.
// is_pseudonym_text is pure.
#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "vq/records/output.h"

#include "vq/pdf/engine.h"

namespace vq::pdf {

// `values` maps an upper-case pseudonym to the text that replaces it. Pages
// are read in order and, on a page, objects from the last to the first; the
// result counts the text objects replaced.
// Errors: those of open_pdf unchanged, else "{step} : {detail}" for the
// engine step that failed; nothing is returned then.
[[nodiscard]] std::expected<records::RestoredDocument, std::string> restore_pdf(
    EngineSession& session, std::span<const std::byte> pdf, const std::unordered_map<std::string, std::string>& values);

}  // namespace vq::pdf
