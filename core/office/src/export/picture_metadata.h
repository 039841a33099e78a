// A picture of a package without its metadata: a JPEG file without its
// EXIF, XMP, IPTC and comment segments, a PNG file without its text, EXIF
// and time chunks. The pixels, the colour profile and everything a viewer
// needs to draw the picture stay byte for byte. Pure; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vq::office {

// The picture without its metadata; nothing when it has none, is neither
// JPEG nor PNG, or is damaged before its image data (it then keeps its
// bytes, and the export's verification still reads them).
[[nodiscard]] std::optional<std::string> picture_without_metadata(std::string_view bytes);

}  // namespace vq::office
