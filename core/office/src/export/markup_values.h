// Which values of a package's markup hold text of the document, for the
// rules that replace treated values wherever a package repeats them. Pure
// functions; any thread.
#pragma once

#include <string_view>

namespace vq::office {

// A number standing alone: a position, a size, an index or a count of the
// markup (a row's r="6000", a style, a shared-string cell's value), which a
// treated number (a postcode, a year) would match without the document
// showing it.
[[nodiscard]] bool is_plain_number(std::string_view value);

// Whether an attribute of an element may hold text of the document, rather
// than a name the package resolves elsewhere: namespaces, relationship ids
// and kinds, cell references and the names other parts refer to (sheets,
// defined names, tables and their columns, bookmarks, pivot fields), which
// are renamed by their own rules or not at all.
[[nodiscard]] bool may_hold_document_text(std::string_view element, std::string_view qualified_attribute);

}  // namespace vq::office
