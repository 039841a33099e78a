/*
 * Flattens a package to plain UTF-8 text, one value per line. for_each_package_shown_text yields
 * one string per entry, while package_places groups names and embedded files under the French
 * phrase that says where they stand. Entries without kept events go through entry_text, which
 * reads XML by events, opens an archive and recurses into its entries, and decodes the rest as raw
 * bytes. append_xml_texts serves both kept and freshly read events, so the same markup gives the
 * same text either way.
 */
#include "vq/office/shown_texts.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>
#include <unordered_map>

#include "package/archive_reading.h"
#include "package/package_parts.h"
#include "export/markup_values.h"
#include "export/side_events.h"
#include "package/text_decoding.h"
#include "vq/text/unicode.h"
#include "package/xml_attributes.h"

namespace vq::office {
namespace {

// The package's own entries are at depth 0. An archive among them is opened and its entries get
// depth 1; an archive there is opened too, but one found at depth 2 is read as raw bytes, which
// bounds the recursion.
constexpr int kEmbeddedDepth = 2;

std::string_view as_text(const std::vector<std::byte>& data) {
  return {reinterpret_cast<const char*>(data.data()), data.size()};
}

bool is_xml_entry(std::string_view name) {
  return ends_with_ci(name, ".xml") || ends_with_ci(name, ".rels") || ends_with_ci(name, ".vml");
}

// Each reference resolved on its own: one that cannot be (&nbsp; outside a
// DTD) stays as written and the others are still resolved.
std::string resolve_each_reference(std::string_view raw) {
  // Most texts and values hold no reference: they are only made valid.
  if (raw.find('&') == std::string_view::npos) return text::lossy_utf8(raw);
  const std::string text = text::lossy_utf8(raw);
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t amp = text.find('&', i);
    if (amp == std::string::npos) {
      out.append(text, i);
      break;
    }
    out.append(text, i, amp - i);
    const std::size_t semicolon = text.find(';', amp + 1);
    // A reference is short: in "&amp;" the semicolon is 4 bytes after the '&', in "&#1114111;" 9.
    // A semicolon farther than 12 is taken as punctuation.
    if (semicolon != std::string::npos && semicolon - amp <= 12) {
      if (const auto resolved = resolve_references(std::string_view(text).substr(amp, semicolon + 1 - amp))) {
        // Scanning resumes after the reference, so its result is never resolved again: "&amp;lt;"
        // gives "&lt;", not "<".
        out += *resolved;
        i = semicolon + 1;
        continue;
      }
    }
    // Only the '&' is consumed, so in "&nbsp;&amp;" the second reference is still found and the
    // result is "&nbsp;&".
    out += '&';
    i = amp + 1;
  }
  return out;
}

// Attributes that hold no text of the document: namespaces, what kind of
// part or link something is, and how it is named inside the package. A
// treated year would otherwise be found in every schema address. `uri`
// names the kind of a graphic's data or of an extension (a namespace or a
// GUID); `schemaLocation` the schema files.
bool is_structural_attribute(std::string_view qualified, std::string_view element) {
  if (is_namespace_declaration(qualified)) return true;
  const std::string_view local = local_of(qualified);
  if (local == "ContentType" || local == "uri" || local == "schemaLocation") return true;
  // Target is left out of this list because a link's address can itself hold text of the document.
  return element == "Relationship" && (local == "Id" || local == "Type" || local == "TargetMode");
}

void append_xml_texts(std::string& out, std::span<const XmlEvent> events) {
  // The value of a shared-string cell is the string's index, not its text.
  bool in_shared_cell = false;
  bool in_value = false;
  for (const XmlEvent& event : events) {
    if (event.kind == XmlEventKind::Text) {
      // Both flags are needed: <c t="s"><v>12</v></c> adds nothing, while the text of a formula in
      // the same cell, outside <v>, is kept.
      if (in_shared_cell && in_value) continue;
      out += resolve_each_reference(event.content());
      out += '\n';
    } else if (event.kind == XmlEventKind::CData) {
      // References mean nothing inside CDATA, so "&amp;" there stays five characters.
      out += text::lossy_utf8(event.content());
      out += '\n';
    } else if (event.kind == XmlEventKind::EndTag) {
      if (event.local_name() == "c") in_shared_cell = false;
      if (event.local_name() == "v") in_value = false;
    } else if (is_open_tag(event)) {
      const std::string_view element = event.local_name();
      // An empty-element <c t="s"/> has no end tag to clear the flag, which would then hide the
      // values after it.
      if (event.kind == XmlEventKind::StartTag && element == "c") in_shared_cell = get_attribute(event, "t") == "s";
      if (event.kind == XmlEventKind::StartTag && element == "v") in_value = true;
      std::size_t pos = event.name_length;
      while (const auto attribute = next_attribute(event.content(), pos)) {
        if (is_structural_attribute(attribute->name, element)) continue;
        std::string value = resolve_each_reference(attribute->value);
        // Sizes and indexes in attributes are dropped, but a number that is an element's text is
        // kept: <v>1987</v> in an unshared cell still shows.
        if (is_plain_number(value)) continue;
        out += value;
        out += '\n';
      }
    }
  }
}

// Nothing tells the encoding of such bytes, so they are decoded both as UTF-8 and as UTF-16; text
// in either shows in one of the two readings.
void append_raw_texts(std::string& out, std::string_view bytes) {
  out += text::lossy_utf8(bytes);
  out += '\n';
  out += utf16_to_utf8(bytes, false);
}

// Declared ahead because append_embedded and entry_text call each other.
std::string entry_text(const PackageEntry& entry, int depth);

void append_embedded(std::string& out, std::span<const PackageEntry> entries, int depth) {
  for (const PackageEntry& inner : entries) {
    out += entry_text(inner, depth + 1);
    out += '\n';
  }
}

std::string entry_text(const PackageEntry& entry, int depth) {
  std::string out;
  const std::string_view bytes = as_text(entry.data);
  if (is_xml_entry(entry.name)) {
    if (const auto events = read_side_events(bytes)) {
      append_xml_texts(out, *events);
      return out;
    }
  } else if (depth < kEmbeddedDepth && bytes.starts_with("PK\x03\x04")) {
    if (const auto inner = read_archive(entry.data)) {
      append_embedded(out, *inner, depth);
      return out;
    }
  }
  // Also reached by XML that read_side_events refuses, by an archive that cannot be read and by
  // one nested too deep, so their bytes still yield text.
  append_raw_texts(out, bytes);
  return out;
}

// `where` is also the grouping key: rows with the same phrase, such as a table's name and
// displayName, fill one place.
struct NamedPlace {
  std::string_view element;
  std::string_view attribute;
  std::string_view where;
};

// In the order the places are reported.
constexpr std::array<NamedPlace, 11> kNamedPlaces = {{
    {"bookmarkStart", "name", "dans le nom d'un signet"},
    {"definedName", "name", "dans le nom d'une plage nommée"},
    {"table", "name", "dans le nom d'un tableau"},
    {"table", "displayName", "dans le nom d'un tableau"},
    {"tableColumn", "name", "dans le nom d'une colonne de tableau"},
    {"section", "name", "dans le nom d'une section de diapositives"},
    {"custShow", "name", "dans le nom d'un diaporama personnalisé"},
    {"tag", "name", "dans une balise de diapositive"},
    {"tag", "val", "dans une balise de diapositive"},
    {"connection", "name", "dans une connexion de données"},
    {"connection", "description", "dans une connexion de données"},
}};

std::string_view embedded_place(std::string_view name) {
  if (ends_with_ci(name, ".xlsx") || ends_with_ci(name, ".xlsm") || ends_with_ci(name, ".xlsb")) {
    return "dans un classeur incorporé";
  }
  if (ends_with_ci(name, ".docx") || ends_with_ci(name, ".docm")) return "dans un document incorporé";
  if (ends_with_ci(name, ".pptx") || ends_with_ci(name, ".pptm")) return "dans une présentation incorporée";
  return "dans un fichier incorporé";
}

}  // namespace

std::vector<PlacedText> package_places(const Package& package) {
  // One place per kind, in the order of the table, emptied ones dropped at
  // the end; the parts are walked once.
  std::vector<PlacedText> places;
  // Seeding fixes the order of the report whatever the order of the parts; embedded files come
  // after, in the order their phrases are first met.
  for (const NamedPlace& named : kNamedPlaces) {
    if (std::ranges::find(places, named.where, &PlacedText::where) == places.end()) {
      places.push_back({std::string(named.where), {}});
    }
  }
  const auto add = [&](std::string_view where, std::string_view text) {
    auto place = std::ranges::find(places, where, &PlacedText::where);
    if (place == places.end()) {
      places.push_back({std::string(where), {}});
      // push_back may move the elements, so the iterator is taken again.
      place = places.end() - 1;
    }
    place->text += text;
    place->text += '\n';
  };
  for (const XmlPart& part : package.parts) {
    for (const XmlEvent& event : part.events) {
      if (!is_open_tag(event)) continue;
      const std::string_view element = event.local_name();
      for (const NamedPlace& named : kNamedPlaces) {
        // No stop at the first match: a "table" or "tag" element has two rows, and both attributes
        // must be read.
        if (element != named.element) continue;
        if (const auto value = get_attribute(event, named.attribute)) add(named.where, *value);
      }
    }
  }
  for (const PackageEntry& entry : package.entries) {
    // "PK\x03\x04" is the signature that opens a zip file; an embedded object in another format is
    // not reported here.
    if (entry.name.find("embeddings/") == std::string::npos || !as_text(entry.data).starts_with("PK\x03\x04")) {
      continue;
    }
    add(embedded_place(entry.name), entry_text(entry, 0));
  }
  std::erase_if(places, [](const PlacedText& place) { return place.text.empty(); });
  return places;
}

void for_each_package_shown_text(const Package& package, const std::function<void(std::string)>& take) {
  // The keys view the parts' own names, so the package must not change while `take` is being
  // called.
  std::unordered_map<std::string_view, const XmlPart*> parts;
  for (const XmlPart& part : package.parts) parts.emplace(part.name, &part);
  for (const PackageEntry& entry : package.entries) {
    // Text parts were read already: their kept events serve.
    if (const auto part = parts.find(entry.name); part != parts.end()) {
      std::string text;
      append_xml_texts(text, part->second->events);
      take(std::move(text));
    } else {
      take(entry_text(entry, 0));
    }
  }
}

// The texts follow the order of package.entries, one for each, so text i belongs to entry i even
// when it is empty.
std::vector<std::string> package_shown_texts(const Package& package) {
  std::vector<std::string> texts;
  texts.reserve(package.entries.size());
  for_each_package_shown_text(package, [&texts](std::string text) { texts.push_back(std::move(text)); });
  return texts;
}

}  // namespace vq::office
