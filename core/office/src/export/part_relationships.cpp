/*
 * Reads the relationship entry that belongs to one part and lists its internal targets as entry
 * names. part_relationships derives the name of that entry, parses it and hands each target to
 * resolve_relative, which works on strings alone and does not check that the entry exists.
 */
#include "export/part_relationships.h"

#include <algorithm>

#include "package/package_parts.h"
#include "vq/office/cell_values.h"

namespace vq::office {

std::optional<std::string> resolve_relative(std::string_view folder, std::string_view target) {
  const std::string path =
      target.starts_with('/') ? std::string(target.substr(1)) : std::string(folder) + std::string(target);
  // A stack of views into path: "xl/worksheets/" with "../tables/table1.xml" pushes xl and
  // worksheets, pops worksheets at "..", then pushes tables and table1.xml.
  std::vector<std::string_view> kept;
  std::size_t start = 0;
  while (start <= path.size()) {
    // Clamped to the size, so that the last step sets start to size + 1 and ends the loop; npos +
    // 1 would wrap to 0 and start over.
    const std::size_t slash = std::min(path.find('/', start), path.size());
    const std::string_view part = std::string_view(path).substr(start, slash - start);
    if (part == "..") {
      if (kept.empty()) return std::nullopt;
      kept.pop_back();
    } else if (!part.empty() && part != ".") {
      kept.push_back(part);
    }
    start = slash + 1;
  }
  std::string out;
  for (const std::string_view part : kept) {
    if (!out.empty()) out += '/';
    out += part;
  }
  return out;
}

std::vector<PartRelationship> part_relationships(std::span<const PackageEntry> entries, std::string_view part_name) {
  std::vector<PartRelationship> relationships;
  const std::size_t slash = part_name.rfind('/');
  const std::string folder(slash == std::string_view::npos ? std::string_view() : part_name.substr(0, slash + 1));
  const std::string_view file = slash == std::string_view::npos ? part_name : part_name.substr(slash + 1);
  // The folder keeps its slash: "xl/worksheets/sheet1.xml" looks up
  // "xl/worksheets/_rels/sheet1.xml.rels", and a part at the root looks in "_rels/".
  const auto rels = find_entry(entries, folder + "_rels/" + std::string(file) + ".rels");
  if (!rels) return relationships;
  const std::vector<std::byte>& data = entries[*rels].data;
  for (const XmlEvent& event : parse_xml_events({reinterpret_cast<const char*>(data.data()), data.size()})) {
    if ((event.kind != XmlEventKind::StartTag && event.kind != XmlEventKind::EmptyTag) ||
        event.local_name() != "Relationship" || get_attribute(event, "TargetMode") == "External") {
      continue;
    }
    auto id = get_attribute(event, "Id");
    auto type = get_attribute(event, "Type");
    const auto target = get_attribute(event, "Target");
    if (!id || !type || !target) continue;
    auto resolved = resolve_relative(folder, *target);
    if (resolved) relationships.push_back({std::move(*id), std::move(*type), std::move(*resolved)});
  }
  return relationships;
}

}  // namespace vq::office
