/*
 * Marks an analysis as an image's, and adds a warning when it lists no page read by OCR.
 */
#include "image_analysis.h"

namespace vq::pipeline {

void adapt_to_image(records::Analysis& analysis) {
  analysis.format = "image";
  if (analysis.ocr_pages.empty()) {
    analysis.warnings.emplace_back(
        "Aucun texte n'a été lu dans cette image. Tracez un cadre sur ce qui doit être masqué (visage, "
        "signature…).");
  }
}

}  // namespace vq::pipeline
