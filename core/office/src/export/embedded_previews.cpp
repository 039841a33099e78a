/*
 * Finds the preview pictures of embedded objects whose data is itself a ZIP package, and gives the
 * blank picture that can replace one. In each part, one walk over the events gathers the
 * relationship ids of object elements and of the picture elements inside them. When the outermost
 * object closes, the ids are resolved to entry names, and the pictures are kept if an object id
 * leads to a package. The choice of a blank picture goes by the first bytes, not by an entry's
 * name.
 */
#include "export/embedded_previews.h"

#include <algorithm>

#include "export/blank_pictures.h"
#include "export/part_relationships.h"
#include "package/package_parts.h"
#include "package/xml_attributes.h"

namespace vq::office {
namespace {

bool is_object_element(std::string_view local) {
  return local == "object" || local == "oleObj" || local == "oleObject" || local == "OLEObject";
}

// The relationship ids a tag gives: its prefixed attributes named "id",
// "embed" or "relid" (r:id, r:embed, o:relid).
std::vector<std::string> relationship_ids(const XmlEvent& tag) {
  std::vector<std::string> ids;
  std::size_t pos = tag.name_length;
  while (const auto attribute = next_attribute(tag.content(), pos)) {
    // An id without a prefix identifies the element itself, as on a VML shape, and leads to no
    // relationship.
    if (attribute->name.find(':') == std::string_view::npos) continue;
    const std::string_view local = local_of(attribute->name);
    if (local != "id" && local != "embed" && local != "relid") continue;
    if (auto value = resolve_references(attribute->value)) ids.push_back(std::move(*value));
  }
  return ids;
}

bool is_package(std::span<const PackageEntry> entries, std::string_view name) {
  const auto index = find_entry(entries, name);
  if (!index) return false;
  const std::vector<std::byte>& data = entries[*index].data;
  // Fewer than four bytes cannot hold the signature, and the size test keeps the view inside the
  // data.
  return data.size() >= 4 && std::string_view(reinterpret_cast<const char*>(data.data()), 4) == "PK\x03\x04";
}

}  // namespace

std::vector<std::string> embedded_package_previews(const Package& package) {
  std::vector<std::string> previews;
  for (const XmlPart& part : package.parts) {
    std::vector<PartRelationship> relationships;
    bool read = false;
    // The ids met inside the outermost object element open at this point.
    std::size_t depth = 0;
    std::vector<std::string> objects;
    std::vector<std::string> pictures;
    for (const XmlEvent& event : part.events) {
      const bool start = event.kind == XmlEventKind::StartTag;
      const bool empty = event.kind == XmlEventKind::EmptyTag;
      // The decrement stands last so that it runs only for the end tag of an object element while
      // one is open. Nested objects share the id lists until the depth is back at 0: an object
      // inside another gives 1, 2, 1, 0, and the inner end tag falls through to the test below,
      // which skips it.
      if (event.kind == XmlEventKind::EndTag && depth > 0 && is_object_element(event.local_name()) && --depth == 0) {
        // The relationships are read when the first object of the part closes, and kept for the
        // later ones; a part without objects never needs them.
        if (!read) {
          relationships = part_relationships(package.entries, part.name);
          read = true;
        }
        const auto target = [&](const std::string& id) -> const std::string* {
          const auto found = std::ranges::find(relationships, id, &PartRelationship::id);
          return found == relationships.end() ? nullptr : &found->target;
        };
        const bool embeds_package = std::ranges::any_of(objects, [&](const std::string& id) {
          const std::string* name = target(id);
          return name != nullptr && is_package(package.entries, *name);
        });
        if (embeds_package) {
          for (const std::string& id : pictures) {
            // An id met on a picture element may lead to a package as well; such a target is left
            // out, so embedded data is not listed as a picture.
            if (const std::string* name = target(id); name != nullptr && !is_package(package.entries, *name)) {
              previews.push_back(*name);
            }
          }
        }
        objects.clear();
        pictures.clear();
        continue;
      }
      if (!start && !empty) continue;
      const std::string_view local = event.local_name();
      if (is_object_element(local)) {
        std::vector<std::string> ids = relationship_ids(event);
        objects.insert(objects.end(), ids.begin(), ids.end());
        // An empty tag has no end tag to bring the depth down again, so it must not raise it.
        if (start) ++depth;
        // An empty object element outside any other carries no preview.
        if (empty && depth == 0) objects.clear();
      } else if (depth > 0 && (local == "imagedata" || local == "objectPr" || local == "blip")) {
        std::vector<std::string> ids = relationship_ids(event);
        pictures.insert(pictures.end(), ids.begin(), ids.end());
      }
    }
  }
  // Several objects can share one picture, and unique drops only equal neighbours, so the sort has
  // to come first.
  std::ranges::sort(previews);
  previews.erase(std::ranges::unique(previews).begin(), previews.end());
  return previews;
}

std::optional<std::string> blank_preview(std::string_view picture) {
  // The signature at offset 40 confirms the opening bytes, and 44 bytes are the least that hold
  // it. The literal's length is given because a view made from the literal alone would end at its
  // first zero byte.
  if (picture.size() >= 44 && picture.substr(0, 4) == std::string_view("\x01\0\0\0", 4) &&
      picture.substr(40, 4) == " EMF") {
    return std::string(blank_emf());
  }
  if (picture.starts_with("\xD7\xCD\xC6\x9A") || picture.starts_with(std::string_view("\x01\0\x09\0", 4)) ||
      picture.starts_with(std::string_view("\x02\0\x09\0", 4))) {
    return std::string(blank_wmf());
  }
  if (picture.starts_with("\x89PNG")) return std::string(blank_png());
  if (picture.starts_with("\xFF\xD8")) return std::string(blank_jpeg());
  return std::nullopt;
}

}  // namespace vq::office
