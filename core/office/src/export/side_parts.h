// The entries of a package that are not text parts, scrubbed for an export:
// document properties emptied of the people and organisations they name,
// the thumbnail blanked, links to files on the user's disk pointed at a
// neutral name, treated values taken out of relationship targets, of the
// titles of the extended properties, of custom XML data and of Word's
// document variables, and new sheet names carried into the sheet titles.
//
// Pure functions of their arguments; any thread. Texts are read as UTF-8,
// each ill-formed sequence replaced by U+FFFD.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vq/office/office_document.h"
#include "export/sheet_renames.h"
#include "export/terms_pattern.h"

namespace vq::office {

// The property parts and thumbnails of a package: the usual docProps/ names
// and whatever the package relationships (_rels/.rels) name as such.
struct PropertyParts {
  std::vector<std::string> core;
  std::vector<std::string> extended;
  std::vector<std::string> custom;
  std::vector<std::string> thumbnails;
};

PropertyParts find_property_parts(std::span<const PackageEntry> entries);

// What an export replaced, for the side entries.
struct SideEdits {
  const PropertyParts& properties;
  // Every replaced value: texts of the extended and custom properties, of
  // custom XML data and of word/settings.xml.
  const TermsPattern& terms;
  // The values of more than three characters: relationship targets, where a
  // shorter value would too easily be part of a path or an address.
  const TermsPattern& targets;
  std::span<const SheetRename> renames;
  // The preview pictures of embedded packages (embedded_previews.h), sorted.
  std::span<const std::string> previews = {};
};

// The empty core-properties document every export writes.
inline constexpr std::string_view kEmptyCoreProperties =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<cp:coreProperties"
    " xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\""
    " xmlns:dc=\"http://purl.org/dc/elements/1.1/\""
    " xmlns:dcterms=\"http://purl.org/dc/terms/\""
    " xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\""
    " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"></cp:coreProperties>";

// The name a link to a workbook on the user's disk gets.
inline constexpr std::string_view kLinkedWorkbookName = "classeur-lie.xlsx";

// The new bytes of a side entry, or nothing when it keeps its own:
// - core properties: kEmptyCoreProperties, whatever they held;
// - extended properties: without Company, Manager and HyperlinkBase in any
//   form, each title with the new sheet names and its treated values
//   replaced;
// - custom properties: every string property kept empty;
// - a thumbnail: one white pixel, PNG under a ".png" name, else JPEG;
// - relationships: an external link's every external target becomes
//   kLinkedWorkbookName; elsewhere an external target that is a path on a
//   disk (file:, C:\, \\server, a relative path) gets a neutral name with its
//   extension, and treated values in targets are replaced as whole words;
//   Id, Type and TargetMode never change;
// - custom XML items and word/settings.xml: texts and attribute values
//   (namespace declarations aside) with their treated values replaced;
// - the preview picture of an embedded package: a blank picture of its
//   kind (EMF, WMF, PNG or JPEG);
// - a picture under word/media, xl/media or ppt/media: without its
//   metadata;
// - a package under an embeddings folder: each of its entries by these
//   rules;
// - any other markup but [Content_Types].xml: its texts and the attributes
//   that may hold text of the document, numbers standing alone aside.
// Property parts that cannot be read as XML are written empty; other
// entries that cannot be read keep their bytes.
[[nodiscard]] std::optional<std::string> scrub_side_entry(const PackageEntry& entry, const SideEdits& edits);

// The new bytes of a side entry for a restore, whose `terms` map the
// pseudonyms back to their values, or nothing when it keeps its own: the
// places scrub_side_entry writes values into (titles of the extended
// properties, with the sheet names given back, relationship targets, custom
// XML data, Word's settings and the other markup), not the properties and
// pictures an export empties.
[[nodiscard]] std::optional<std::string> restore_side_entry(const PackageEntry& entry, const SideEdits& edits);

// The new text of one title of the extended properties: the new name of a
// renamed sheet when it is that sheet's old name, else the text with its
// references to renamed sheets ("Dupont!Zone_d_impression") rewritten;
// nothing when it does not change.
// Requires: title is valid UTF-8.
[[nodiscard]] std::optional<std::string> rename_sheet_titles(std::string_view title, std::span<const SheetRename> renames);

}  // namespace vq::office
