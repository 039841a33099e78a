#include "office_service.h"

#include <fmt/core.h>

#include <algorithm>
#include <utility>
#include <variant>

#include "office_output.h"
#include "vq/office/office_analysis.h"
#include "vq/office/office_document.h"
#include "vq/office/office_restore.h"
#include "vq/office/package_masking.h"
#include "vq/office/spreadsheet_conversion.h"

namespace vq::pipeline {
namespace {

constexpr std::string_view kConversionFailed =
    "La conversion de ce document a échoué. Ouvrez-le dans Word ou LibreOffice et enregistrez-le au "
    "format .docx.";

// The first note of a workbook converted from .xls or .ods.
constexpr std::string_view kConvertedWorkbookNote =
    "Ce classeur (.xls ou .ods) a été converti en Excel .xlsx : les valeurs, les dates et les onglets sont gardés ; "
    "la mise en forme, les formules et les graphiques ne le sont pas. Le nouveau fichier sera un .xlsx.";

// The second: the cell notes, which the conversion does not carry over, and
// the names of their authors with them.
constexpr std::string_view kConvertedWorkbookNotesLost =
    "Les notes de cellule (commentaires) du classeur d'origine et le nom de leurs auteurs ne sont pas repris dans "
    "le fichier converti.";

// An .xls or .ods workbook is read whole and rebuilt as an Excel package in
// memory; its errors are the conversion's own sentences. An .xls workbook is
// read by the Env's helper program, out of this process.
std::expected<std::vector<std::byte>, std::string> workbook_package(const std::filesystem::path& path, Env& env) {
  auto bytes = read_whole(path, env);
  if (!bytes) return std::unexpected(bytes.error());
  return office::convert_to_xlsx(*bytes, [&env](std::span<const std::byte> xls) { return env.read_xls_workbook(xls); });
}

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

// Documents of this family are loaded by this service, which always gives
// them the Office format.
std::uint8_t office_kind(const LoadedDocument& document) {
  return std::get<SourceFormat::Office>(document.source_format.value).kind;
}

}  // namespace

std::expected<LoadedDocument, std::string> OfficeService::load(const std::filesystem::path& path,
                                                               const DocumentFormat& format, Env& env) {
  const bool converted = format.conversion != Conversion::none;
  auto bytes = format.conversion == Conversion::word_package       ? word_package(path, env)
               : format.conversion == Conversion::workbook_package ? workbook_package(path, env)
                                                                   : read_whole(path, env);
  if (!bytes) return std::unexpected(bytes.error());
  read_.reset();
  return LoadedDocument{std::move(*bytes), std::string(output_extension(format)),
                        SourceFormat{SourceFormat::Office{format.kind}}, converted};
}

std::expected<records::Analysis, std::string> OfficeService::analyse(const LoadedDocument& document,
                                                                     const detect::TermList& terms) {
  const std::uint8_t kind = office_kind(document);
  read_.reset();
  auto read = office::read_and_analyse_office_document(document.bytes, kind, terms);
  if (!read) return std::unexpected(read.error());
  records::Analysis analysis = std::move(read->analysis);
  read_ = ReadSource{document.bytes, kind, std::move(read->document)};
  // A Word document converted from .doc, .rtf or .odt keeps what the user
  // wrote; a workbook converted from .xls or .ods loses more, and says so.
  if (kind == office::kExcelKind && document.converted) {
    analysis.warnings.insert(analysis.warnings.begin(),
                              {std::string(kConvertedWorkbookNote), std::string(kConvertedWorkbookNotesLost)});
  }
  return analysis;
}

std::optional<std::string> OfficeService::output_refusal(const LoadedDocument&) { return std::nullopt; }

std::vector<std::string> OfficeService::checked_values(std::span<const records::Detection* const> selected,
                                                       std::span<const std::string> terms) {
  return office_checked_values(selected, terms);
}

std::expected<records::RedactionOutput, std::string> OfficeService::write(
    const LoadedDocument& document, std::vector<records::ReplacementItem> items, records::ExportMode mode,
    std::span<const std::string> terms) {
  const std::uint8_t kind = office_kind(document);
  // The kept source goes when the writing ends, before its output is read
  // back.
  std::optional<ReadSource> read = std::exchange(read_, std::nullopt);
  if (read && read->kind == kind && std::ranges::equal(read->bytes, document.bytes)) {
    return office::mask_read_office_document(document.bytes, std::move(read->document), kind, std::move(items), mode,
                                             terms);
  }
  read.reset();
  return office::mask_office_package(document.bytes, kind, std::move(items), mode, terms);
}

std::expected<std::vector<ShownText>, std::string> OfficeService::shown_texts(const LoadedDocument& document,
                                                                              std::span<const std::byte> written,
                                                                              std::span<const std::uint16_t>,
                                                                              std::span<const std::uint16_t>) {
  return office_shown_texts(written, office_kind(document));
}

std::expected<std::vector<std::byte>, std::string> OfficeService::output_file(
    const LoadedDocument&, std::vector<std::byte> written) {
  return written;
}

std::expected<records::RestoredDocument, std::string> OfficeService::restore(
    std::span<const std::byte> file, const DocumentFormat& format, std::span<const table::Correspondence> entries) {
  auto restored = office::restore_office_document(file, format.kind, entries);
  if (!restored) return std::unexpected(restored.error());
  return records::RestoredDocument{std::move(restored->bytes), std::move(restored->unknown), restored->replaced};
}

}  // namespace vq::pipeline
