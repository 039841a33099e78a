#include "vq/pipeline/output_building.h"

#include <utility>
#include <variant>

#include "output_building_images.h"
#include "vq/pdf/page_image.h"
#include "vq/pdf/redacted_pdf.h"
#include "vq/pipeline/export_verification.h"

namespace vq::pipeline {
namespace {

// The written one-page PDF drawn back at the source image's own width.
std::expected<std::vector<std::byte>, std::string> image_bytes(std::span<const std::byte> pdf, std::uint32_t width,
                                                               const std::string& extension) {
  auto picture = pdf::render_page_rgb(pdf, 0, width);
  if (!picture) return std::unexpected(picture.error());
  if (extension == "jpg" || extension == "jpeg") return encode_jpeg(*picture, kJpegQuality);
  return encode_png(*picture);
}

}  // namespace

std::unordered_set<std::string> enabled_ids(std::span<const records::Detection> detections) {
  std::unordered_set<std::string> ids;
  for (const auto& detection : detections)
    if (detection.enabled) ids.insert(detection.id);
  return ids;
}

std::expected<BuildOutput, std::string> build_output(pdf::PdfEngine& engine, const LoadedDocument& document,
                                                     std::span<const records::Detection> detections,
                                                     const std::unordered_set<std::string>& selected,
                                                     bool pseudonymise, PseudonymMemory& memory) {
  const auto& format = document.source_format.value;
  if (std::holds_alternative<SourceFormat::Office>(format))
    return std::unexpected(std::string(
        "L'export des documents Word, Excel, PowerPoint, texte et CSV n'est pas encore disponible dans cette "
        "version."));

  NumberedSelection numbered = number_selection(detections, selected, pseudonymise, memory);
  BuildOutput output;
  output.values = values_to_check(numbered.selected);

  auto written = pdf::write_redacted_pdf(engine, document.bytes, numbered.replacements, pseudonymise);
  if (!written) return std::unexpected(written.error());
  output.report = std::move(written->report);
  auto verification = verify_pdf_output(engine, written->bytes, output.values, numbered.ocr_pages);
  if (!verification) return std::unexpected(verification.error());
  output.verification = std::move(*verification);

  if (const auto* image = std::get_if<SourceFormat::Image>(&format)) {
    auto encoded = image_bytes(written->bytes, image->width, document.out_ext);
    if (!encoded) return std::unexpected(encoded.error());
    output.bytes = std::move(*encoded);
  } else {
    output.bytes = std::move(written->bytes);
  }
  output.replacements = std::move(numbered.replacements);
  output.entries = std::move(numbered.entries);
  output.ocr_pages = std::move(numbered.ocr_pages);
  return output;
}

}  // namespace vq::pipeline
