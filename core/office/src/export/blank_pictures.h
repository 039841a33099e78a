// The picture every export puts in place of a document's thumbnail: one
// white pixel, 8-bit RGB, as PNG or as baseline JPEG at quality 75; and the
// blank vector pictures that replace the preview of an embedded package:
// an EMF and a WMF that draw nothing.
#pragma once

#include <string_view>

namespace vq::office {

std::string_view blank_png();
std::string_view blank_jpeg();
std::string_view blank_emf();
std::string_view blank_wmf();

}  // namespace vq::office
