#include "image_wrapping.h"

namespace vq::pipeline {

std::expected<std::vector<std::byte>, std::string> wrap_image_in_pdf(const DecodedImage&, PageSize) {
  // The PDF library does not yet offer the page-building calls this needs
  // (new document, new page, image object from a bitmap, save to memory), so
  // an image is refused plainly rather than half-loaded.
  return std::unexpected(std::string(
      "L'ouverture des images n'est pas encore disponible dans cette version : la conversion en PDF manque. "
      "Enregistrez l'image au format PDF puis ouvrez le PDF."));
}

}  // namespace vq::pipeline
