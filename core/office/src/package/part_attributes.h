// The attribute rules of the part rewriter: which attributes of a tag name
// authors, name sheets, show a copy of the data or must go, and the writing
// of a tag rebuilt from its attributes. Pure functions; any thread.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "export/part_rewriting.h"
#include "export/sheet_renames.h"
#include "export/terms_pattern.h"
#include "vq/office/xml_part.h"

namespace vq::office {

// What the part's name says of it, decided once per part. Names are compared
// without regard to ASCII case, as the reader finds parts.
struct PartClasses {
  bool names_authors = false;  // `name` is an author: commentAuthors, ppt/authors.xml, xl/revisions/userNames.xml
  bool pivot_cache = false;    // xl/pivotCache/
  bool cached_values = false;  // chart caches of every kind, external-link caches
  bool persons = false;        // xl/persons/

  [[nodiscard]] static PartClasses of(std::string_view name);
};

// One attribute of a rebuilt tag: its qualified name and its value ready to
// stand between double quotes.
struct OutAttribute {
  std::string_view name;
  std::string value;
};

// The attributes of a tag as written; a value read between single quotes
// gets &quot; for its double quotes. Attributes the parser cannot read are
// left out. At most the first `most` of them.
[[nodiscard]] std::vector<OutAttribute> attributes_as_read(const XmlEvent& tag,
                                                           std::size_t most = static_cast<std::size_t>(-1));

void write_rebuilt_tag(std::string& out, std::string_view qualified_name, std::span<const OutAttribute> attributes,
                       bool empty);

// Where a tag stands, for the rules.
struct TagContext {
  const PartClasses& classes;
  std::string_view local;      // the element's local name
  bool in_text_input = false;  // inside a form field's textInput
  std::span<const SheetRename> renames;
  const TermsPattern& terms;
  bool exporting = true;  // false on a restore: no export-only rule applies
  std::span<const NameRename> name_renames = {};
  std::span<const NameRename> own_columns = {};  // in a table's part, its renamed columns
};

struct TagNeeds {
  bool preserve = false;  // xml:space="preserve", unless the tag has an xml:space already
  bool refresh = false;   // refreshOnLoad="1", replacing any the tag has
};

// The attributes of the tag rebuilt by the rules, or nothing when the tag is
// to be written as read.
[[nodiscard]] std::optional<std::vector<OutAttribute>> rebuilt_attributes(const XmlEvent& tag,
                                                                          const TagContext& context,
                                                                          TagNeeds needs);

}  // namespace vq::office
