/*
 * Looks up document types and profiles by exact id in a linear scan, giving pointers into the
 * catalogue tables, or nullopt or nullptr when nothing matches.
 */
#include "vq/detect/catalogue.h"

namespace vq::detect {

std::optional<DocTypeEntry> doctype_by_id(std::string_view id) {
  for (const DocFamily& family : DOC_FAMILIES) {
    for (const DocType& type : family.types) {
      if (type.id == id) return DocTypeEntry{&family, &type};
    }
  }
  return std::nullopt;
}

const Profile* profile_by_id(std::string_view id) {
  for (const Profile& profile : PROFILES) {
    if (profile.id == id) return &profile;
  }
  return nullptr;
}

}  // namespace vq::detect
