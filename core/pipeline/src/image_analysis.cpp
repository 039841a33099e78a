#include "image_analysis.h"

#include <algorithm>
#include <string_view>

namespace vq::pipeline {
namespace {

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

void adapt_to_image(records::Analysis& analysis) {
  analysis.format = "image";
  std::erase_if(analysis.warnings,
                [](const std::string& warning) { return warning.starts_with("Page(s) lue(s) par OCR"); });
  for (std::string& warning : analysis.warnings) {
    replace_all(warning, "Page(s) sans texte lisible", "Image sans texte lisible");
  }
  if (analysis.ocr_pages.empty()) {
    analysis.warnings.emplace_back(
        "Aucun texte n'a été lu dans cette image. Tracez un cadre sur ce qui doit être masqué (visage, "
        "signature…).");
  }
}

}  // namespace vq::pipeline
