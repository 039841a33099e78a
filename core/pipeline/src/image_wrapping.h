// Laying a decoded image on a one-page PDF: the page of the given size, the
// image object covering the image's own point size from the lower-left
// corner. Runs under the caller's engine session.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <vector>

#include "image_page.h"
#include "vq/image/decoding.h"
#include "vq/pdf/engine.h"

namespace vq::pipeline {

[[nodiscard]] std::expected<std::vector<std::byte>, std::string> wrap_image_in_pdf(pdf::EngineSession& session,
                                                             const image::DecodedImage& image, PageSize page);

}  // namespace vq::pipeline
