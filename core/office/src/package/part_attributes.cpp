#include "package/part_attributes.h"

#include <algorithm>
#include <array>

#include "export/defined_names.h"
#include "export/markup_values.h"
#include "package/package_parts.h"
#include "export/sheet_references.h"
#include "package/xml_attributes.h"

namespace vq::office {
namespace {

bool contains_ci(std::string_view text, std::string_view part) {
  for (std::size_t i = 0; i + part.size() <= text.size(); ++i) {
    if (same_entry_name(text.substr(i, part.size()), part)) return true;
  }
  return false;
}

template <std::size_t N>
bool is_one_of(std::string_view name, const std::array<std::string_view, N>& names) {
  return std::ranges::find(names, name) != names.end();
}

bool is_author_attribute(std::string_view local, const PartClasses& classes) {
  static constexpr std::array<std::string_view, 4> kEverywhere = {"initials", "userName", "author", "userId"};
  if (is_one_of(local, kEverywhere)) return true;
  if (local == "name") return classes.names_authors;
  if (local == "displayName") return classes.persons;
  return false;
}

// Attributes that show a copy of cell values or a text the user wrote.
bool is_shown_text(const TagContext& context, std::string_view attribute) {
  const std::string_view element = context.local;
  if (context.classes.pivot_cache && attribute == "v") return true;
  if ((element == "filter" || element == "customFilter") && attribute == "val") return true;
  // Alternative text of pictures and shapes.
  if ((element == "docPr" || element == "cNvPr") && (attribute == "descr" || attribute == "title")) return true;
  if (attribute == "tooltip" && (element == "hyperlink" || element == "hlinkClick" || element == "hlinkHover")) {
    return true;
  }
  if (element == "hyperlink" && attribute == "display") return true;
  if (element == "fldSimple" && attribute == "instr") return true;
  static constexpr std::array<std::string_view, 4> kValidationTexts = {"prompt", "promptTitle", "error",
                                                                       "errorTitle"};
  if (element == "dataValidation" && is_one_of(attribute, kValidationTexts)) return true;
  // The text a form field shows before the user types.
  return element == "default" && context.in_text_input && attribute == "val";
}

// The range a pivot cache keeps of its dates and numbers: stored forms that
// no shown text matches, so the pattern cannot reach them.
bool is_cached_range(const TagContext& context, std::string_view attribute) {
  static constexpr std::array<std::string_view, 4> kRange = {"minDate", "maxDate", "minValue", "maxValue"};
  return context.exporting && context.classes.pivot_cache && context.terms.pattern && context.local == "sharedItems" &&
         is_one_of(attribute, kRange);
}

std::string double_quoted(std::string_view raw, char quote) {
  if (quote == '"' || raw.find('"') == std::string_view::npos) return std::string(raw);
  std::string out;
  for (const char c : raw) {
    if (c == '"') {
      out += "&quot;";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

PartClasses PartClasses::of(std::string_view name) {
  PartClasses classes;
  classes.names_authors = ends_with_ci(name, "commentAuthors.xml") || same_entry_name(name, "ppt/authors.xml") ||
                          same_entry_name(name, "xl/revisions/userNames.xml");
  classes.pivot_cache = starts_with_ci(name, "xl/pivotCache/");
  classes.cached_values = contains_ci(name, "/charts/") || starts_with_ci(name, "xl/externalLinks/");
  classes.persons = starts_with_ci(name, "xl/persons/");
  return classes;
}

std::vector<OutAttribute> attributes_as_read(const XmlEvent& tag, std::size_t most) {
  std::vector<OutAttribute> attributes;
  const std::string_view content = tag.content();
  std::size_t pos = tag.name_length;
  while (attributes.size() < most) {
    const auto attribute = next_attribute(content, pos);
    if (!attribute) break;
    const char quote = content[static_cast<std::size_t>(attribute->value.data() - content.data()) - 1];
    attributes.push_back({attribute->name, double_quoted(attribute->value, quote)});
  }
  return attributes;
}

void write_rebuilt_tag(std::string& out, std::string_view qualified_name, std::span<const OutAttribute> attributes,
                       bool empty) {
  out += '<';
  out += qualified_name;
  for (const OutAttribute& attribute : attributes) {
    out += ' ';
    out += attribute.name;
    out += "=\"";
    out += attribute.value;
    out += '"';
  }
  out += empty ? "/>" : ">";
}

std::optional<std::vector<OutAttribute>> rebuilt_attributes(const XmlEvent& tag, const TagContext& context,
                                                            TagNeeds needs) {
  // Most tags keep every attribute as read: the list is made only from the
  // first change on, with the attributes before it as they were read.
  bool changed = false;
  std::vector<OutAttribute> attributes;
  std::size_t read = 0;  // attributes met before the current one
  const auto change = [&] {
    if (changed) return;
    changed = true;
    attributes = attributes_as_read(tag, read);
  };
  if (needs.refresh) change();
  bool has_space = false;
  const std::string_view content = tag.content();
  std::size_t pos = tag.name_length;
  for (; const auto attribute = next_attribute(content, pos); ++read) {
    const std::string_view name = attribute->name;
    const std::string_view local = local_of(name);
    if (name == "xml:space") has_space = true;
    if (needs.refresh && name == "refreshOnLoad") continue;
    if (is_author_attribute(local, context.classes)) {
      change();
      attributes.push_back({name, local == "initials" ? "A" : "Auteur"});
      continue;
    }
    if (is_cached_range(context, local)) {
      change();
      continue;
    }
    // Decoded only where a rule reads it; a value that cannot be decoded is
    // neither renamed nor substituted.
    // Any other value that may hold text of the document: a treated value
    // goes wherever the package repeats it (alt texts, tooltips, titles,
    // validation and conditional-format texts, shape names).
    const bool shown = context.terms.pattern &&
                       (is_shown_text(context, local) || (may_hold_document_text(context.local, name) &&
                                                          !is_plain_number(attribute->value)));
    std::optional<std::string> value;
    if (shown || !context.renames.empty()) value = resolve_references(attribute->value);
    if (value && !context.renames.empty()) {
      if (const auto renamed = rename_attribute_value(context.local, name, *value, context.renames)) {
        change();
        attributes.push_back({name, xml_escape(*renamed)});
        continue;
      }
    }
    // A defined name, a table's names, the name a pivot table's source
    // gives, a bookmark and the links to it.
    if (!context.name_renames.empty() &&
        (((context.local == "definedName" || context.local == "worksheetSource" ||
           context.local == "bookmarkStart" || context.local == "table") && local == "name") ||
         (context.local == "table" && local == "displayName") ||
         (context.local == "hyperlink" && local == "anchor"))) {
      if (const auto decoded = resolve_references(attribute->value)) {
        if (const std::string* renamed = renamed_name(*decoded, context.name_renames)) {
          change();
          attributes.push_back({name, xml_escape(*renamed)});
          continue;
        }
      }
    }
    if (!context.own_columns.empty() && context.local == "tableColumn" && local == "name") {
      if (const auto decoded = resolve_references(attribute->value)) {
        if (const std::string* renamed = renamed_name(*decoded, context.own_columns)) {
          change();
          attributes.push_back({name, xml_escape(*renamed)});
          continue;
        }
      }
    }
    // The folder a workbook was last saved in, often under the user's name.
    if (context.local == "absPath" && local == "url" && !attribute->value.empty()) {
      change();
      attributes.push_back({name, ""});
      continue;
    }
    // A simple field naming a renamed bookmark names its new name.
    if (!context.name_renames.empty() && context.local == "fldSimple" && local == "instr") {
      if (const auto decoded = resolve_references(attribute->value)) {
        std::string renamed = rename_bookmarks_in_field(*decoded, context.name_renames);
        if (renamed != *decoded) {
          if (auto substituted = substitute_terms(context.terms, renamed)) renamed = std::move(*substituted);
          change();
          attributes.push_back({name, xml_escape(renamed)});
          continue;
        }
      }
    }
    if (value && shown) {
      if (const auto substituted = substitute_terms(context.terms, *value)) {
        change();
        attributes.push_back({name, xml_escape(*substituted)});
        continue;
      }
    }
    if (changed) {
      const char quote = content[static_cast<std::size_t>(attribute->value.data() - content.data()) - 1];
      attributes.push_back({name, double_quoted(attribute->value, quote)});
    }
  }
  if (needs.preserve && !has_space) change();
  if (!changed) return std::nullopt;
  if (needs.refresh) attributes.push_back({"refreshOnLoad", "1"});
  if (needs.preserve && !has_space) attributes.push_back({"xml:space", "preserve"});
  return attributes;
}

}  // namespace vq::office
