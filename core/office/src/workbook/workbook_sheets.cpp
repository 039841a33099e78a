// The sheet list of a workbook: xl/workbook.xml's sheet elements, each bound
// to its worksheet part through the workbook's relationships.
#include <string>
#include <unordered_map>

#include "vq/office/cell_values.h"
#include "package/package_parts.h"
#include "workbook/workbook.h"
#include "vq/text/unicode.h"
#include "package/xml_attributes.h"

namespace vq::office {
namespace {

std::string_view entry_text(const PackageEntry& entry) {
  return {reinterpret_cast<const char*>(entry.data.data()), entry.data.size()};
}

bool is_tag(const XmlEvent& event, std::string_view local) {
  return (event.kind == XmlEventKind::StartTag || event.kind == XmlEventKind::EmptyTag) &&
         event.local_name() == local;
}

// The entry a target of the workbook's relationships names: from the package
// root when it starts with '/', else from xl/. Nothing else is resolved, so a
// target that climbs out of xl/ names no part.
std::string target_entry(std::string_view target) {
  if (target.starts_with('/')) return std::string(target.substr(1));
  while (target.starts_with("./")) target.remove_prefix(2);
  return "xl/" + std::string(target);
}

std::unordered_map<std::string, std::string> read_relationships(std::span<const PackageEntry> entries) {
  std::unordered_map<std::string, std::string> targets;
  const auto rels = find_entry(entries, "xl/_rels/workbook.xml.rels");
  if (!rels) return targets;
  for (const XmlEvent& event : parse_xml_events(entry_text(entries[*rels]))) {
    if (!is_tag(event, "Relationship")) continue;
    auto id = get_attribute(event, "Id");
    const auto target = get_attribute(event, "Target");
    if (id && target) targets.insert_or_assign(std::move(*id), target_entry(*target));
  }
  return targets;
}

// The relationship id of a sheet: its namespaced id attribute (r:id under
// any prefix); a bare "id" belongs to no namespace and is not it.
std::optional<std::string> relationship_id(const XmlEvent& sheet) {
  std::size_t pos = sheet.name_length;
  while (const auto attribute = next_attribute(sheet.content(), pos)) {
    const std::size_t colon = attribute->name.rfind(':');
    if (colon == std::string_view::npos || attribute->name.substr(colon + 1) != "id") continue;
    return resolve_references(attribute->value);
  }
  return std::nullopt;
}

}  // namespace

std::vector<SheetEntry> read_workbook_sheets(std::span<const PackageEntry> entries, std::span<const XmlPart> parts) {
  std::vector<SheetEntry> sheets;
  const auto workbook = find_entry(entries, "xl/workbook.xml");
  if (!workbook) return sheets;
  const auto targets = read_relationships(entries);
  // Part names in the lower case that same_entry_name compares them in; the
  // first part of a name wins, as find_entry has it.
  std::unordered_map<std::string, std::uint32_t> part_positions;
  for (std::uint32_t i = 0; i < parts.size(); ++i) part_positions.emplace(text::ascii_lower(parts[i].name), i);
  for (const XmlEvent& event : parse_xml_events(entry_text(entries[*workbook]))) {
    if (!is_tag(event, "sheet")) continue;
    SheetEntry sheet;
    sheet.name = get_attribute(event, "name").value_or("");
    const auto state = get_attribute(event, "state");
    sheet.hidden = state && *state != "visible";
    if (const auto id = relationship_id(event)) {
      if (const auto target = targets.find(*id); target != targets.end()) {
        if (const auto part = part_positions.find(text::ascii_lower(target->second)); part != part_positions.end()) {
          sheet.part = part->second;
        }
      }
    }
    sheets.push_back(std::move(sheet));
  }
  return sheets;
}

}  // namespace vq::office
