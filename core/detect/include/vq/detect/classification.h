// The document type and profession profile settled for one document, as the
// analysis reports them to the interface, and the step that settles them from
// the document's whole text before detection.
//
// DocClassification is a plain value: owns its texts; safe to copy between
// threads. resolve_doctype_and_profile may run on several threads at once;
// it shares the cache of compiled field expressions, which locks itself, and
// the table of the fields' label words, built once at first use and then
// only read.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vq/detect/detection_options.h"
#include "vq/detect/options.h"

namespace vq::detect {

struct DocClassification {
  // The five type texts are all present or all absent.
  std::optional<std::string> type_id;          // the chosen type's family id
  std::optional<std::string> type_label;       // that family's label
  std::optional<std::string> sous_type;        // the chosen type's id
  std::optional<std::string> sous_type_label;  // its label
  std::optional<std::string> resume;           // its summary
  // The two profile texts are both present or both absent.
  std::optional<std::string> profil;
  std::optional<std::string> profil_label;
  bool auto_type = false;    // the "doctype" setting was "auto"
  bool auto_profil = false;  // the "profil" setting was "auto"

  bool operator==(const DocClassification&) const = default;
};

struct ResolvedClassification {
  // The analysis's terms read once, with the chosen type as `doctype` and the
  // chosen profile as the only one of `profiles` (none when none is chosen):
  // what the detection of the document's blocks works under.
  DetectionOptions options;
  DocClassification classification;
};

// Settles the first "doctype" and "profil" settings of `terms` for a document
// whose whole text is `text`: an explicit id is kept when the catalogue knows
// it, "auto" chooses by keywords (type) and by field occurrences (profile).
// Never fails; `terms` is not changed.
[[nodiscard]] ResolvedClassification resolve_doctype_and_profile(std::string_view text, const TermList& terms);

}  // namespace vq::detect
