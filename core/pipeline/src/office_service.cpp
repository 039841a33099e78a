#include "office_service.h"

#include <fmt/core.h>

#include <utility>

namespace vq::pipeline {
namespace {

constexpr std::string_view kConversionFailed =
    "La conversion de ce document a échoué. Ouvrez-le dans Word ou LibreOffice et enregistrez-le au "
    "format .docx.";

constexpr std::string_view kExportNotYet =
    "L'export des documents Word, Excel, PowerPoint, texte et CSV n'est pas encore disponible dans cette "
    "version.";

std::expected<std::vector<std::byte>, std::string> word_package(const std::filesystem::path& path, Env& env) {
  auto package = env.convert_to_word_package(path);
  if (!package) {
    if (package.error().reason == ConversionFailure::Reason::CannotStart) {
      return std::unexpected(fmt::format("Conversion impossible : {}", package.error().detail));
    }
    return std::unexpected(std::string(kConversionFailed));
  }
  // A converter that exits cleanly without writing anything has not converted.
  if (package->empty()) return std::unexpected(std::string(kConversionFailed));
  return std::move(*package);
}

}  // namespace

std::expected<LoadedDocument, std::string> OfficeService::load(const std::filesystem::path& path,
                                                               const DocumentFormat& format, Env& env) {
  const bool converted = format.conversion != Conversion::none;
  auto bytes = converted ? word_package(path, env) : read_whole(path, env);
  if (!bytes) return std::unexpected(bytes.error());
  return LoadedDocument{std::move(*bytes), std::string(output_extension(format)),
                        SourceFormat{SourceFormat::Office{format.kind}}, converted};
}

std::expected<records::Analysis, std::string> OfficeService::analyse(const LoadedDocument&,
                                                                     const detect::TermList&) {
  // An empty analysis would tell the user that the document holds no
  // personal data; until these formats can be analysed they are refused.
  return std::unexpected(std::string(
      "L'analyse des documents Word, Excel, PowerPoint, texte et CSV n'est pas encore disponible dans cette "
      "version. Enregistrez le document au format PDF puis ouvrez le PDF."));
}

std::optional<std::string> OfficeService::output_refusal(const LoadedDocument&) {
  return std::string(kExportNotYet);
}

std::expected<records::RedactionOutput, std::string> OfficeService::write(const LoadedDocument&,
                                                               std::span<const records::ReplacementItem>, bool) {
  return std::unexpected(std::string(kExportNotYet));
}

std::expected<std::vector<ShownText>, std::string> OfficeService::shown_texts(std::span<const std::byte>,
                                                                              std::span<const std::uint16_t>) {
  return std::unexpected(std::string(kExportNotYet));
}

std::expected<std::vector<std::byte>, std::string> OfficeService::finish(const LoadedDocument&,
                                                                         std::vector<std::byte> written) {
  return written;
}

std::expected<records::RestoredDocument, std::string> OfficeService::restore(std::span<const std::byte>,
                                                                    const DocumentFormat&,
                                                                    std::span<const table::Correspondence>) {
  return std::unexpected(std::string(
      "La restauration des documents Word, Excel, PowerPoint, texte et CSV n'est pas encore disponible dans "
      "cette version."));
}

}  // namespace vq::pipeline
