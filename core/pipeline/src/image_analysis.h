// What an image's analysis adds to that of its one-page PDF, whose notes the
// PDF analysis already words for an image: the format "image", and a note to
// draw zones by hand when the image was not read by OCR at all.
// Pure; any thread.
#pragma once

#include "vq/records/analysis.h"

namespace vq::pipeline {

void adapt_to_image(records::Analysis& analysis);

}  // namespace vq::pipeline
