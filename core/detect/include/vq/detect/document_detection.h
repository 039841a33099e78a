// The detection of a whole document, whatever its format: the texts it is
// read into (the pages of a PDF, the text segments of an Office package, the
// lines of a text file) go in with the analysis's option list; the type and
// profile settled over the whole document and the findings of every block
// come out. The format turns the findings into its own records.
//
// The names, places, companies and identifiers found anywhere in the document
// are marked in every block where they occur, and the forms of one person's
// name share one key over the document.
//
// Pure: may run on any number of threads at once, sharing only the engine's
// process-wide caches (see detect.h). A large document's blocks are detected
// on a few threads of its own (parallel.h), which have ended when it returns;
// the result is the same as on one thread. `shown` is called on the caller's
// thread.
#pragma once

#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "vq/detect/classification.h"
#include "vq/detect/finding.h"
#include "vq/detect/options.h"

namespace vq::detect {

struct DocumentFindings {
  DocClassification classification;
  // One list per block, in the order of the blocks: the block's findings,
  // ordered by start and never overlapping, with byte offsets into the
  // block's text.
  std::vector<std::vector<Finding>> blocks;
};

// Whether the format can show finding `finding` of block `block` (a PDF page
// shows only what covers a character box). A finding it cannot show stays in
// its block's list but plays no part in the person keys of the others.
using FindingShown = std::function<bool(std::size_t block, const Finding& finding)>;

// The type and profile are settled over the blocks' texts joined by line
// feeds. Every block is searched once by the rules that read no option: the
// values they find in any block of the categories personne, lieu, societe and
// identifiant are the document's known values, whatever the user's terms and
// settings. Then each block is detected under the settled options, its own
// values spread and its overlaps settled as detect_block does, and the known
// values spread into it. Last, the keys of the person findings that can be
// shown are unified over the document. Without `shown`, every finding can.
// Never fails.
// Requires: every text is valid UTF-8.
[[nodiscard]] DocumentFindings detect_document(std::span<const std::string_view> blocks, const TermList& terms,
                                               const FindingShown& shown = {});

}  // namespace vq::detect
