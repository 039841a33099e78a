// How an image's analysis speaks to the user: of an image, not of pages, and
// without the note on pages read by OCR (an image is always read that way).
// Pure; any thread.
#pragma once

#include "vq/records/analysis.h"

namespace vq::pipeline {

// Format "image"; the OCR page note removed; "Page(s) sans texte lisible"
// read "Image sans texte lisible"; a note to draw zones by hand when the
// image was not read by OCR at all.
void adapt_to_image(records::Analysis& analysis);

}  // namespace vq::pipeline
