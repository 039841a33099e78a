/*
 * Carries a picture through the pipeline as PDF bytes: load decodes and wraps it, analyse reads
 * those bytes, and writing, read-back and checking are handed on to the PDF service. Pixels matter
 * only at the two ends: load records the source width and the output extension in the
 * LoadedDocument, and output_file uses both to draw the page and pick an encoder. The class keeps
 * nothing of its own between calls, so what a later step needs has to travel in the document.
 * Read-back works on the PDF that write returned, so it must use those bytes and not the picture
 * output_file makes of them.
 */
#include "image_service.h"

#include <utility>
#include <variant>

#include "image_analysis.h"
#include "image_page.h"
#include "image_wrapping.h"
#include "output_building_images.h"
#include "vq/image/decoding.h"
#include "vq/pdf/page_image.h"
#include "vq/pdf/pdf_analysis.h"

namespace vq::pipeline {

std::expected<LoadedDocument, std::string> ImageService::load(const std::filesystem::path& path,
                                                              const DocumentFormat& format, Env& env) {
  auto bytes = read_whole(path, env);
  if (!bytes) return std::unexpected(bytes.error());
  auto image = image::decode_image(*bytes);
  if (!image) return std::unexpected(image.error());
  // The file's bytes are not needed past decoding.
  bytes->clear();
  // clear() alone keeps the capacity; this asks for the memory back before the PDF is built beside
  // the decoded pixels.
  bytes->shrink_to_fit();
  const std::uint32_t width = image->width;
  auto pdf = wrap_image_in_pdf(session_, *image, image_page_size(image->width, image->height));
  if (!pdf) return std::unexpected(pdf.error());
  // The bytes are now a PDF while the extension is still that of the image output, so the two
  // disagree until output_file has encoded the page.
  return LoadedDocument{std::move(*pdf), std::string(output_extension(format)),
                        SourceFormat{SourceFormat::Image{width}}, false};
}

std::expected<records::Analysis, std::string> ImageService::analyse(const LoadedDocument& document,
                                                                    const detect::TermList& terms) {
  auto analysis = pdf::analyse_pdf(session_, document.bytes, terms, pdf::AnalysisWording::image);
  if (!analysis) return std::unexpected(analysis.error());
  // Changes the analysis in place, and runs only once the PDF analysis has succeeded; an error is
  // passed on as it came.
  adapt_to_image(*analysis);
  return analysis;
}

std::optional<std::string> ImageService::output_refusal(const LoadedDocument& document) {
  return pdf_.output_refusal(document);
}

std::expected<records::RedactionOutput, std::string> ImageService::write(const LoadedDocument& document,
                                                              std::vector<records::ReplacementItem> items,
                                                              records::ExportMode mode,
                                                              std::span<const std::string> terms) {
  return pdf_.write(document, std::move(items), mode, terms);
}

std::expected<std::vector<ShownText>, std::string> ImageService::shown_texts(
    const LoadedDocument& document, std::span<const std::byte> written, std::span<const std::uint16_t> ocr_pages,
    std::span<const std::uint16_t> finding_pages) {
  return pdf_.shown_texts(document, written, ocr_pages, finding_pages);
}

std::expected<records::Verification, std::string> ImageService::verify_output(
    const LoadedDocument& document, std::span<const std::byte> written, std::span<const std::string> values,
    std::span<const std::uint16_t> ocr_pages, std::span<const std::uint16_t> finding_pages) {
  return pdf_.verify_output(document, written, values, ocr_pages, finding_pages);
}

std::expected<std::vector<std::byte>, std::string> ImageService::output_file(
    const LoadedDocument& document, std::vector<std::byte> written) {
  // The written page drawn back at the source image's own width.
  const auto* image = std::get_if<SourceFormat::Image>(&document.source_format.value);
  // get_if gives null instead of throwing when the document holds another source format, and the
  // width passed on is then 0.
  const std::uint32_t width = image != nullptr ? image->width : 0;
  // Page index 0 is the whole document, since load wraps each image on a single page.
  auto picture = pdf::render_page_rgb(session_, written, 0, width);
  if (!picture) return std::unexpected(picture.error());
  const DocumentFormat* format = find_format(document.out_ext);
  // JPEG is chosen only when the extension is known and its encoding is jpeg; an unknown extension
  // or another encoding falls through to PNG.
  if (format != nullptr && format->encoding == ImageEncoding::jpeg) return encode_jpeg(*picture, kJpegQuality);
  return encode_png(*picture);
}

std::expected<records::RestoredDocument, std::string> ImageService::restore(std::span<const std::byte>, const DocumentFormat&,
                                                                   std::span<const table::Correspondence>) {
  // The refusal looks at none of the arguments, so the caller gets the same sentence whatever the
  // file or the table holds.
  return std::unexpected(std::string(
      "Une image pseudonymisée ne peut pas être restaurée : les pixels d'origine ont été effacés. Gardez "
      "l'image d'origine."));
}

}  // namespace vq::pipeline
