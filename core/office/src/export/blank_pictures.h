// The picture every export puts in place of a document's thumbnail: one
// white pixel, 8-bit RGB, as PNG or as baseline JPEG at quality 75.
#pragma once

#include <string_view>

namespace vq::office {

std::string_view blank_png();
std::string_view blank_jpeg();

}  // namespace vq::office
