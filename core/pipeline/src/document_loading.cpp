#include "vq/pipeline/document_loading.h"

#include <array>
#include <fmt/core.h>
#include <utility>

#include "file_kind.h"
#include "image_page.h"
#include "image_wrapping.h"
#include "vq/image/decoding.h"

namespace vq::pipeline {
namespace {

constexpr std::string_view kSupportedFormats =
    "Formats pris en charge : PDF, Word (.docx, .doc, .rtf, .odt), Excel (.xlsx, .xls, .ods), "
    "PowerPoint (.pptx), texte (.txt, .csv, .md), images (.png, .jpg, .tiff, .webp, .bmp).";

constexpr std::string_view kConversionFailed =
    "La conversion de ce document a échoué. Ouvrez-le dans Word ou LibreOffice et enregistrez-le au "
    "format .docx.";

constexpr std::string_view kHeicRefused =
    "Les photos HEIC ne sont pas encore prises en charge. Dans votre logiciel de photos (GIMP par "
    "exemple), exportez-la en JPEG puis ouvrez le fichier JPEG.";

bool is_one_of(std::string_view extension, std::span<const std::string_view> names) {
  for (std::string_view name : names) {
    if (extension == name) return true;
  }
  return false;
}

std::string save_as_message(std::string_view extension, std::string_view format_label) {
  return fmt::format("Le format .{} n'est pas encore pris en charge. Enregistrez le document au format {} puis ouvrez-le.",
                     extension, format_label);
}

std::expected<std::vector<std::byte>, std::string> read_whole(const std::filesystem::path& path, Env& env) {
  auto bytes = env.read_file(path);
  if (!bytes) return std::unexpected(fmt::format("Lecture impossible : {}", bytes.error()));
  return bytes;
}

std::expected<LoadedDocument, std::string> convert_word_processing(const std::filesystem::path& path, Env& env) {
  auto package = env.convert_to_word_package(path);
  if (!package) {
    if (package.error().reason == ConversionFailure::Reason::CannotStart) {
      return std::unexpected(fmt::format("Conversion impossible : {}", package.error().detail));
    }
    return std::unexpected(std::string(kConversionFailed));
  }
  // A converter that exits cleanly without writing anything has not converted.
  if (package->empty()) return std::unexpected(std::string(kConversionFailed));
  return LoadedDocument{std::move(*package), "docx", SourceFormat{SourceFormat::Office{0}}, true};
}

std::expected<LoadedDocument, std::string> wrap_image(const std::filesystem::path& path, std::string extension,
                                                      Env& env) {
  auto bytes = read_whole(path, env);
  if (!bytes) return std::unexpected(bytes.error());
  auto image = image::decode_image(*bytes);
  if (!image) return std::unexpected(image.error());
  // The file's bytes are not needed past decoding.
  bytes->clear();
  bytes->shrink_to_fit();
  const std::uint32_t width = image->width;
  auto pdf = wrap_image_in_pdf(*image, image_page_size(image->width, image->height));
  if (!pdf) return std::unexpected(pdf.error());
  if (extension != "jpg" && extension != "jpeg" && extension != "png") extension = "png";
  return LoadedDocument{std::move(*pdf), std::move(extension), SourceFormat{SourceFormat::Image{width}}, false};
}

}  // namespace

std::expected<LoadedDocument, std::string> load_document(const std::filesystem::path& path, Env& env) {
  static constexpr std::array<std::string_view, 6> kWordProcessing{"doc",    "rtf",    "odt",
                                                                   "rtfd",   "wordml", "webarchive"};
  static constexpr std::array<std::string_view, 2> kWorkbooks{"xls", "ods"};
  static constexpr std::array<std::string_view, 3> kPresentations{"ppt", "odp", "key"};

  std::string extension = lower_extension(path);

  if (extension == "pdf") {
    auto bytes = read_whole(path, env);
    if (!bytes) return std::unexpected(bytes.error());
    return LoadedDocument{std::move(*bytes), "pdf", SourceFormat{SourceFormat::Pdf{}}, false};
  }
  if (const std::uint8_t kind = file_kind(extension); kind != kNoFileKind) {
    auto bytes = read_whole(path, env);
    if (!bytes) return std::unexpected(bytes.error());
    return LoadedDocument{std::move(*bytes), std::move(extension), SourceFormat{SourceFormat::Office{kind}}, false};
  }
  if (is_one_of(extension, kWordProcessing)) return convert_word_processing(path, env);
  if (is_one_of(extension, kWorkbooks)) {
    return std::unexpected(fmt::format(
        "Les classeurs .{} ne sont pas encore pris en charge dans cette version. Enregistrez le classeur au "
        "format .xlsx (Excel) puis ouvrez-le.",
        extension));
  }
  if (is_image_extension(extension)) return wrap_image(path, std::move(extension), env);

  if (is_one_of(extension, kPresentations)) return std::unexpected(save_as_message(extension, ".pptx (PowerPoint)"));
  if (extension == "pages") return std::unexpected(save_as_message(extension, ".docx (Word)"));
  if (extension == "numbers") return std::unexpected(save_as_message(extension, ".xlsx (Excel)"));
  if (extension == "heic" || extension == "heif") return std::unexpected(std::string(kHeicRefused));
  return std::unexpected(std::string(kSupportedFormats));
}

void drop_loaded_document(LoadedDocument document) {
  // Taking the document by value is the release: its bytes and extension go
  // when this returns.
  static_cast<void>(document);
}

}  // namespace vq::pipeline
