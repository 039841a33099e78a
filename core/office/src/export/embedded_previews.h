// The preview pictures of the packages embedded in a package (a workbook in
// a letter, a document in a slide): Office shows the picture in place of the
// object until it is opened, so it shows the embedded content as it was,
// whatever the export does to the package itself. Pure functions; any
// thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vq/office/office_document.h"

namespace vq::office {

// The entry names, sorted, each once, of the pictures that the text parts
// give as the preview of an embedded object whose data is a package (a ZIP
// archive): an object's `imagedata` (Word's w:object, and VML), `objectPr`
// (Excel's oleObject) and `blip` (PowerPoint's oleObj), through the part's
// relationships.
[[nodiscard]] std::vector<std::string> embedded_package_previews(const Package& package);

// A blank picture of the same kind as `picture`: EMF, WMF, PNG or JPEG, read
// from its first bytes; nothing for another kind.
[[nodiscard]] std::optional<std::string> blank_preview(std::string_view picture);

}  // namespace vq::office
