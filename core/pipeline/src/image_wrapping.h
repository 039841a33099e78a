// Laying a decoded image on a one-page PDF: the page of the given size, the
// image object covering the image's own point size from the lower-left
// corner. Each engine call takes the engine call lock itself.
// Requires: the PDF engine is bound (load_pdf_engine has succeeded).
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <vector>

#include "image_page.h"
#include "vq/image/decoding.h"

namespace vq::pipeline {

std::expected<std::vector<std::byte>, std::string> wrap_image_in_pdf(const image::DecodedImage& image, PageSize page);

}  // namespace vq::pipeline
