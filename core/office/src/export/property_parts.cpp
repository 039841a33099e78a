// The property parts a package's own relationships name. Office finds them
// through _rels/.rels, not by their usual names under docProps/.
#include <string>

#include "export/side_events.h"
#include "package/package_parts.h"
#include "export/side_parts.h"
#include "vq/text/unicode.h"

namespace vq::office {
namespace {

bool ends_with(std::string_view text, std::string_view suffix) { return text.ends_with(suffix); }

// Transitional relationship types end in "/metadata/core-properties" or
// "/extended-properties"; strict ones in "/extendedProperties".
std::vector<std::string>* list_for(PropertyParts& parts, std::string_view type) {
  if (ends_with(type, "/metadata/core-properties") || ends_with(type, "/coreProperties")) return &parts.core;
  if (ends_with(type, "/extended-properties") || ends_with(type, "/extendedProperties")) return &parts.extended;
  if (ends_with(type, "/custom-properties") || ends_with(type, "/customProperties")) return &parts.custom;
  if (ends_with(type, "/metadata/thumbnail")) return &parts.thumbnails;
  return nullptr;
}

// Targets of the package relationships start from the package root.
std::string root_entry(std::string_view target) {
  while (target.starts_with('/')) target.remove_prefix(1);
  while (target.starts_with("./")) target.remove_prefix(2);
  return std::string(target);
}

}  // namespace

PropertyParts find_property_parts(std::span<const PackageEntry> entries) {
  PropertyParts parts;
  const auto rels = find_entry(entries, "_rels/.rels");
  if (!rels) return parts;
  const auto& data = entries[*rels].data;
  const std::string text = text::lossy_utf8({reinterpret_cast<const char*>(data.data()), data.size()});
  const auto events = read_side_events(text);
  if (!events) return parts;
  for (const XmlEvent& event : *events) {
    if (!is_open_tag(event) || event.local_name() != "Relationship") continue;
    if (get_attribute(event, "TargetMode") == "External") continue;
    const auto type = get_attribute(event, "Type");
    const auto target = get_attribute(event, "Target");
    if (!type || !target) continue;
    if (auto* list = list_for(parts, *type)) list->push_back(root_entry(*target));
  }
  return parts;
}

}  // namespace vq::office
