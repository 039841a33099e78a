// Property parts, thumbnails, custom XML data and Word's settings. The
// relationship files have their own rules (relationship_targets.cpp).
#include "export/side_parts.h"

#include <algorithm>
#include <array>

#include "package/archive_reading.h"
#include "export/blank_pictures.h"
#include "export/embedded_previews.h"
#include "export/markup_values.h"
#include "export/picture_metadata.h"
#include "package/part_attributes.h"
#include "export/relationship_targets.h"
#include "export/side_events.h"
#include "package/package_parts.h"
#include "package/package_writing.h"
#include "export/sheet_references.h"
#include "vq/text/unicode.h"
#include "package/xml_attributes.h"

namespace vq::office {
namespace {

// The side entry's new bytes at a depth of embedded packages (0 for the
// package's own entries).
std::optional<std::string> scrub_entry(const PackageEntry& entry, const SideEdits& edits, int depth);
std::optional<std::string> restore_entry(const PackageEntry& entry, const SideEdits& edits, int depth);

// Written in place of a property part that cannot be read as XML.
constexpr std::string_view kEmptyExtendedProperties =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\"/>";
constexpr std::string_view kEmptyCustomProperties =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/custom-properties\"/>";

std::string_view as_text(const std::vector<std::byte>& data) {
  return {reinterpret_cast<const char*>(data.data()), data.size()};
}

bool is_listed(std::string_view name, std::span<const std::string> names) {
  return std::ranges::any_of(names, [&](const std::string& listed) { return same_entry_name(name, listed); });
}

// Elements of the extended properties that name people, organisations or
// the folder links start from.
bool is_identifying_property(std::string_view local) {
  return local == "Company" || local == "Manager" || local == "HyperlinkBase";
}

// The string types of property values (ECMA-376 Part 1, 22.4).
bool is_string_value(std::string_view local) { return local == "lpwstr" || local == "lpstr" || local == "bstr"; }

void append_text(std::string& out, const XmlEvent& event, const std::optional<std::string>& changed) {
  if (changed) {
    out += xml_escape(*changed);
  } else {
    append_event(out, event);
  }
}

std::string scrub_extended_properties(std::string_view text, const SideEdits& edits) {
  const auto events = read_side_events(text);
  if (!events) return std::string(kEmptyExtendedProperties);
  std::string out;
  out.reserve(text.size());
  std::uint32_t dropped_depth = 0;
  for (const XmlEvent& event : *events) {
    if (dropped_depth > 0) {
      if (event.kind == XmlEventKind::StartTag) ++dropped_depth;
      if (event.kind == XmlEventKind::EndTag) --dropped_depth;
      continue;
    }
    if (is_open_tag(event) && is_identifying_property(event.local_name())) {
      if (event.kind == XmlEventKind::StartTag) dropped_depth = 1;
      continue;
    }
    if (event.kind != XmlEventKind::Text && event.kind != XmlEventKind::CData) {
      append_event(out, event);
      continue;
    }
    // Titles of parts: sheet names, slide titles, the document's title,
    // print areas as "Sheet!Print_Area".
    std::string title = event_text(event);
    bool changed = false;
    if (auto renamed = rename_sheet_titles(title, edits.renames)) {
      title = std::move(*renamed);
      changed = true;
    }
    if (auto substituted = substitute_terms(edits.terms, title)) {
      title = std::move(*substituted);
      changed = true;
    }
    append_text(out, event, changed ? std::optional(std::move(title)) : std::nullopt);
  }
  return out;
}

std::string scrub_custom_properties(std::string_view text) {
  const auto events = read_side_events(text);
  if (!events) return std::string(kEmptyCustomProperties);
  std::string out;
  out.reserve(text.size());
  std::uint32_t string_depth = 0;
  for (const XmlEvent& event : *events) {
    if (event.kind == XmlEventKind::StartTag && is_string_value(event.local_name())) ++string_depth;
    if (event.kind == XmlEventKind::EndTag && is_string_value(event.local_name()) && string_depth > 0) {
      --string_depth;
    }
    const bool value = event.kind == XmlEventKind::Text || event.kind == XmlEventKind::CData;
    if (value && string_depth > 0) continue;
    append_event(out, event);
  }
  return out;
}

// Which values of a side part go through the pattern.
enum class SideValues : std::uint8_t {
  // Custom XML data (what content controls are bound to) and Word's
  // settings (document variables, the mail-merge source): every text and
  // attribute value.
  data,
  // Any other markup (styles, themes, numbering, drawings in VML): the
  // texts and the attributes that may hold text of the document, numbers
  // standing alone aside, so that a treated number never breaks a size.
  markup,
};

std::optional<std::string> substitute_data_part(std::string_view text, const TermsPattern& terms,
                                                SideValues values = SideValues::data) {
  if (!terms.pattern) return std::nullopt;
  const auto events = read_side_events(text);
  if (!events) return std::nullopt;
  std::string out;
  out.reserve(text.size());
  bool changed = false;
  for (const XmlEvent& event : *events) {
    if (event.kind == XmlEventKind::Text || event.kind == XmlEventKind::CData) {
      const std::string value = event_text(event);
      auto substituted = values == SideValues::markup && is_plain_number(value) ? std::nullopt
                                                                                : substitute_terms(terms, value);
      changed = changed || substituted;
      append_text(out, event, substituted);
      continue;
    }
    if (!is_open_tag(event)) {
      append_event(out, event);
      continue;
    }
    std::vector<OutAttribute> attributes = attributes_as_read(event);
    bool rebuilt = false;
    std::size_t pos = event.name_length;
    for (std::size_t i = 0; i < attributes.size(); ++i) {
      const auto attribute = next_attribute(event.content(), pos);
      if (!attribute || is_namespace_declaration(attribute->name)) continue;
      if (values == SideValues::markup && (!may_hold_document_text(event.local_name(), attribute->name) ||
                                           is_plain_number(attribute->value))) {
        continue;
      }
      const auto value = resolve_references(attribute->value);
      if (!value) continue;
      if (auto substituted = substitute_terms(terms, *value)) {
        attributes[i].value = xml_escape(*substituted);
        rebuilt = true;
      }
    }
    if (rebuilt) {
      write_rebuilt_tag(out, event.qualified_name(), attributes, event.kind == XmlEventKind::EmptyTag);
      changed = true;
    } else {
      append_event(out, event);
    }
  }
  if (!changed) return std::nullopt;
  return out;
}

// A picture of the document's own content: it keeps its pixels but not its
// metadata (author, description, GPS position).
bool is_picture_entry(std::string_view name) {
  return name.starts_with("word/media/") || name.starts_with("xl/media/") || name.starts_with("ppt/media/");
}

// Any other markup but the package's content types.
std::optional<std::string> substitute_markup(const PackageEntry& entry, const SideEdits& edits) {
  const std::string_view name = entry.name;
  if ((!ends_with_ci(name, ".xml") && !ends_with_ci(name, ".vml")) || name == "[Content_Types].xml") {
    return std::nullopt;
  }
  return substitute_data_part(text::lossy_utf8(as_text(entry.data)), edits.terms, SideValues::markup);
}

bool is_custom_xml_item(std::string_view name) {
  if (!name.starts_with("customXml/") || !ends_with_ci(name, ".xml")) return false;
  const std::string_view file = name.substr(std::string_view("customXml/").size());
  return file.find('/') == std::string_view::npos && !file.starts_with("itemProps");
}

}  // namespace

std::optional<std::string> rename_sheet_titles(std::string_view title, std::span<const SheetRename> renames) {
  if (renames.empty()) return std::nullopt;
  for (const SheetRename& rename : renames) {
    if (title == rename.old_name) {
      if (rename.new_name == title) return std::nullopt;
      return rename.new_name;
    }
  }
  std::string rewritten = rewrite_sheet_references(title, renames);
  if (rewritten == title) return std::nullopt;
  return rewritten;
}

std::optional<std::string> scrub_side_entry(const PackageEntry& entry, const SideEdits& edits) {
  return scrub_entry(entry, edits, 0);
}

namespace {

// A package embedded in this one (a chart's workbook, a document inside a
// document), written entry by entry by the same rules: on an export its
// texts and attributes lose the treated values, its properties and pictures
// what an export takes out of them; on a restore its values come back. Only
// so deep, so that nested archives cannot make the export run away; a
// package that cannot be read keeps its bytes, and the export's
// verification still reads them.
constexpr int kEmbeddedDepth = 2;

using EntryRule = std::optional<std::string> (*)(const PackageEntry&, const SideEdits&, int);

bool is_embedded_package(const PackageEntry& entry) {
  return entry.name.find("embeddings/") != std::string::npos && as_text(entry.data).starts_with("PK\x03\x04");
}

std::optional<std::string> rewrite_embedded_package(const PackageEntry& entry, const SideEdits& edits, int depth,
                                                    EntryRule rule) {
  if (depth >= kEmbeddedDepth) return std::nullopt;
  const auto inner = read_archive(entry.data);
  if (!inner) return std::nullopt;
  const PropertyParts properties = find_property_parts(*inner);
  const SideEdits inner_edits{properties, edits.terms, edits.targets, {}};
  NewEntries new_entries;
  for (const PackageEntry& inner_entry : *inner) {
    if (auto scrubbed = rule(inner_entry, inner_edits, depth + 1)) {
      new_entries.insert_or_assign(inner_entry.name, std::move(*scrubbed));
    }
  }
  if (new_entries.empty()) return std::nullopt;
  auto written = write_package(*inner, new_entries);
  if (!written) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(written->data()), written->size());
}

std::optional<std::string> scrub_entry(const PackageEntry& entry, const SideEdits& edits, int depth) {
  const std::string_view name = entry.name;
  if (is_embedded_package(entry)) return rewrite_embedded_package(entry, edits, depth, scrub_entry);
  if (std::ranges::binary_search(edits.previews, entry.name)) {
    if (auto blank = blank_preview(as_text(entry.data))) return blank;
  }
  const PropertyParts& properties = edits.properties;
  if (name == "docProps/app.xml" || is_listed(name, properties.extended)) {
    return scrub_extended_properties(text::lossy_utf8(as_text(entry.data)), edits);
  }
  if (name == "docProps/core.xml" || is_listed(name, properties.core)) return std::string(kEmptyCoreProperties);
  if (name == "docProps/custom.xml" || is_listed(name, properties.custom)) {
    return scrub_custom_properties(text::lossy_utf8(as_text(entry.data)));
  }
  if (name.starts_with("docProps/thumbnail") || is_listed(name, properties.thumbnails)) {
    return std::string(name.ends_with(".png") ? blank_png() : blank_jpeg());
  }
  if (name.ends_with(".rels")) {
    const bool external_links = name.starts_with("xl/externalLinks/_rels/");
    return rewrite_relationship_targets(text::lossy_utf8(as_text(entry.data)), external_links, edits.targets);
  }
  if (is_custom_xml_item(name) || name == "word/settings.xml") {
    return substitute_data_part(text::lossy_utf8(as_text(entry.data)), edits.terms);
  }
  if (is_picture_entry(name)) return picture_without_metadata(as_text(entry.data));
  return substitute_markup(entry, edits);
}

std::optional<std::string> restore_entry(const PackageEntry& entry, const SideEdits& edits, int depth) {
  const std::string_view name = entry.name;
  if (is_embedded_package(entry)) return rewrite_embedded_package(entry, edits, depth, restore_entry);
  const PropertyParts& properties = edits.properties;
  if (name == "docProps/app.xml" || is_listed(name, properties.extended)) {
    return scrub_extended_properties(text::lossy_utf8(as_text(entry.data)), edits);
  }
  if (name == "docProps/core.xml" || is_listed(name, properties.core) || name == "docProps/custom.xml" ||
      is_listed(name, properties.custom) || name.starts_with("docProps/thumbnail") ||
      is_listed(name, properties.thumbnails)) {
    return std::nullopt;
  }
  if (name.ends_with(".rels")) {
    const bool external_links = name.starts_with("xl/externalLinks/_rels/");
    return rewrite_relationship_targets(text::lossy_utf8(as_text(entry.data)), external_links, edits.targets);
  }
  if (is_custom_xml_item(name) || name == "word/settings.xml") {
    return substitute_data_part(text::lossy_utf8(as_text(entry.data)), edits.terms);
  }
  return substitute_markup(entry, edits);
}

}  // namespace

std::optional<std::string> restore_side_entry(const PackageEntry& entry, const SideEdits& edits) {
  return restore_entry(entry, edits, 0);
}

}  // namespace vq::office
