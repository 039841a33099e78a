// What an export's verification reads in a package it wrote, besides the
// blocks: the texts of every entry, so that a treated value left where no
// block reaches (a property, a relationship target, a cache, a drawing, a
// picture's strings, a package embedded in the package) is found.
//
// Pure; any thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "vq/office/office_document.h"

namespace vq::office {

// One text per entry, in archive order (UTF-8; not normalised):
// - XML entries (.xml, .rels, .vml): their texts and attribute values with
//   references resolved, each on its own line; element and attribute names,
//   namespace declarations and other schema addresses (uri,
//   schemaLocation), content types, relationship Id, Type and TargetMode,
//   attribute values that are a plain number (positions, sizes, indices) and
//   the index a shared-string cell holds are no text. An entry that cannot be read as XML is read
//   like the other entries.
// - Other entries: their bytes as UTF-8 and as UTF-16LE; an embedded package
//   (a ZIP archive) by its own entries, two levels down at most.
[[nodiscard]] std::vector<std::string> package_shown_texts(const Package& package);

// The same texts in the same order, each handed to `take` as it is made, so
// that no more than one of them is held at a time.
void for_each_package_shown_text(const Package& package, const std::function<void(std::string)>& take);

// A place where the export writes no treated value and the user can remove
// it from the source: `where` names it for the verification's message, as
// in "dans le nom d'un signet"; `text` holds its values, one a line.
struct PlacedText {
  std::string where;
  std::string text;

  bool operator==(const PlacedText&) const = default;
};

// The names other parts refer to (bookmarks, defined names, tables and
// their columns, slide sections, custom shows), slide tags, data
// connections and embedded packages, one PlacedText per kind of place that
// the package holds, in a fixed order.
[[nodiscard]] std::vector<PlacedText> package_places(const Package& package);

}  // namespace vq::office
