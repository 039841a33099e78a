// The relationships of one part of a package, their targets resolved to
// entry names, for the rules that follow a reference from a part to another
// entry (a sheet to its tables, an embedded object to its preview picture).
// Pure functions; any thread.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vq/office/office_document.h"

namespace vq::office {

struct PartRelationship {
  std::string id;
  std::string type;    // as written: a URI that ends with the kind ("/table", "/image")
  std::string target;  // the entry name, resolved from the part's folder
};

// The internal relationships of the part named `part_name`, in written
// order: none when its relationship entry is missing or cannot be read, and
// none for a target that climbs out of the package.
[[nodiscard]] std::vector<PartRelationship> part_relationships(std::span<const PackageEntry> entries,
                                                               std::string_view part_name);

// "xl/worksheets/" and "../tables/table1.xml" -> "xl/tables/table1.xml"; a
// target that starts with '/' is read from the package's root; nothing for a
// target that climbs out of it.
[[nodiscard]] std::optional<std::string> resolve_relative(std::string_view folder, std::string_view target);

}  // namespace vq::office
