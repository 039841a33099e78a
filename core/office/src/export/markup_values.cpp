/*
 * Separates markup values that may carry document text from those that only serve the package, by
 * two independent tests: one on the characters of a value, the other on the names of its element
 * and attribute. An attribute is taken to hold text unless a rule here excludes it, so an unknown
 * name counts as text.
 */
#include "export/markup_values.h"

#include <algorithm>
#include <array>

#include "export/side_events.h"
#include "package/xml_attributes.h"

namespace vq::office {
namespace {

template <std::size_t N>
bool is_one_of(std::string_view name, const std::array<std::string_view, N>& names) {
  return std::ranges::find(names, name) != names.end();
}

}  // namespace

bool is_plain_number(std::string_view value) {
  if (value.starts_with('-')) value.remove_prefix(1);
  if (value.empty()) return false;
  bool point = false;
  for (const char c : value) {
    // A second point falls to the digit test and fails: "-12.5" is a number, "1.2.3" is not.
    if (c == '.' && !point) {
      point = true;
    } else if (c < '0' || c > '9') {
      return false;
    }
  }
  return true;
}

bool may_hold_document_text(std::string_view element, std::string_view qualified_attribute) {
  if (is_namespace_declaration(qualified_attribute)) return false;
  const std::string_view local = local_of(qualified_attribute);
  // "r", "t" and "s" first: a worksheet's every cell has them.
  static constexpr std::array<std::string_view, 24> kStructural = {
      "r",      "t",       "s",         "ref",        "sqref",      "spans",        "id",     "Id",
      "embed",  "link",    "pict",      "ContentType", "uri",       "schemaLocation", "Ignorable", "Requires",
      "PreserveAttributes", "ProcessContent", "MustUnderstand", "Type", "TargetMode", "styleId", "anchor",
      "location"};
  if (is_one_of(local, kStructural) || local.starts_with("rsid")) return false;
  static constexpr std::array<std::string_view, 10> kNamedElements = {
      "sheet",      "definedName", "table",          "tableColumn",         "bookmarkStart",
      "cacheField", "pivotField",  "cacheHierarchy", "pivotTableDefinition", "dataField"};
  // The element decides here: a name attribute on any element outside this list may still hold
  // text.
  if ((local == "name" || local == "displayName") && is_one_of(element, kNamedElements)) return false;
  // A form field's name is its bookmark's.
  return !(element == "name" && local == "val");
}

}  // namespace vq::office
