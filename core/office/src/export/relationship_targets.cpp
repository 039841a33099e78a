/*
 * Walks the XML events of a relationship file once and copies each one to the output, except
 * Relationship tags whose target must change, which are rebuilt with the new value. For each such
 * tag, the target and its mode are read first, then one rule picks the new target: a fixed name
 * for an external link's workbook, a neutral file name for a path on a disk, the terms pattern for
 * the rest. The text built is dropped unless at least one tag changed.
 */
#include "export/relationship_targets.h"

#include <vector>

#include "package/part_attributes.h"
#include "export/side_events.h"
#include "package/package_parts.h"
#include "export/side_parts.h"
#include "package/xml_attributes.h"

namespace vq::office {
namespace {

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A target outside the package that names a file on a disk rather than an
// address: file: URLs, drive and UNC paths, paths without a scheme. A
// one-letter "scheme" is a drive.
bool is_local_path(std::string_view target) {
  if (target.size() >= 5 && same_entry_name(target.substr(0, 5), "file:")) return true;
  const auto scheme_char = [&](std::size_t i) {
    return is_ascii_letter(target[i]) ||
           (i > 0 && std::string_view("0123456789+.-").find(target[i]) != std::string_view::npos);
  };
  std::size_t i = 0;
  while (i < target.size() && scheme_char(i)) ++i;
  return !(i >= 2 && i < target.size() && target[i] == ':');
}

// "fichier-lie" with the extension of the file the path names, so that the
// program that follows the link still knows the kind of file.
std::string neutral_name(std::string_view target) {
  const std::size_t slash = target.find_last_of("/\\");
  const std::string_view file = slash == std::string_view::npos ? target : target.substr(slash + 1);
  const std::size_t dot = file.rfind('.');
  std::string name = "fichier-lie";
  // The dot counts in the length, so at most five characters may follow it: ".xlsx" passes, while
  // a longer ending could be part of a name and is dropped.
  if (dot == std::string_view::npos || dot + 1 == file.size() || file.size() - dot > 6) return name;
  for (const char c : file.substr(dot + 1)) {
    if (!is_ascii_letter(c) && (c < '0' || c > '9')) return name;
  }
  name += file.substr(dot);
  return name;
}

struct RelationshipAttributes {
  std::optional<std::size_t> target;  // position among the tag's attributes
  std::optional<std::string> target_value;
  bool external = false;
};

RelationshipAttributes read_relationship(const XmlEvent& tag) {
  RelationshipAttributes found;
  std::size_t pos = tag.name_length;
  std::size_t index = 0;
  while (const auto attribute = next_attribute(tag.content(), pos)) {
    const std::string_view local = local_of(attribute->name);
    if (local == "Target" && !found.target) {
      found.target = index;
      found.target_value = resolve_references(attribute->value);
    } else if (local == "TargetMode") {
      found.external = resolve_references(attribute->value) == "External";
    }
    // Counts every attribute, whatever its name, because the caller uses the position as an index
    // into the tag's full attribute list.
    ++index;
  }
  return found;
}

// The order of the cases matters: in an external link's file, neither the path rule nor the
// pattern is reached. A target that already has its new name gives nothing, so "fichier-lie.xlsx"
// stays as it is on a second pass.
std::optional<std::string> new_target(const RelationshipAttributes& relationship, bool external_links,
                                      const TermsPattern& targets) {
  if (!relationship.target_value) return std::nullopt;
  const std::string& target = *relationship.target_value;
  if (relationship.external && external_links) {
    if (target == kLinkedWorkbookName) return std::nullopt;
    return std::string(kLinkedWorkbookName);
  }
  if (external_links) return std::nullopt;
  if (relationship.external && is_local_path(target)) {
    std::string name = neutral_name(target);
    if (name == target) return std::nullopt;
    return name;
  }
  return substitute_terms(targets, target);
}

}  // namespace

std::optional<std::string> rewrite_relationship_targets(std::string_view text, bool external_links,
                                                        const TermsPattern& targets) {
  const auto events = read_side_events(text);
  if (!events) return std::nullopt;
  std::string out;
  out.reserve(text.size());
  bool changed = false;
  for (const XmlEvent& event : *events) {
    if (!is_open_tag(event) || event.local_name() != "Relationship") {
      append_event(out, event);
      continue;
    }
    const RelationshipAttributes relationship = read_relationship(event);
    const auto target = new_target(relationship, external_links, targets);
    if (!target || !relationship.target) {
      append_event(out, event);
      continue;
    }
    std::vector<OutAttribute> attributes = attributes_as_read(event);
    // The target was read with its references resolved, so it has to be escaped again here.
    attributes[*relationship.target].value = xml_escape(*target);
    write_rebuilt_tag(out, event.qualified_name(), attributes, event.kind == XmlEventKind::EmptyTag);
    changed = true;
  }
  if (!changed) return std::nullopt;
  return out;
}

}  // namespace vq::office
