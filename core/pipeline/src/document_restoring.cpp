#include "vq/pipeline/document_restoring.h"

#include <string_view>
#include <unordered_map>

#include "file_kind.h"
#include "vq/pdf/pdf_restoring.h"
#include "vq/pipeline/document_loading.h"
#include "vq/table/restore.h"
#include "vq/text/unicode.h"

namespace vq::pipeline {
namespace {

// A later entry for the same pseudonym replaces an earlier one.
std::unordered_map<std::string, std::string> value_map(std::span<const table::Correspondence> entries) {
  std::unordered_map<std::string, std::string> values;
  for (const auto& entry : entries)
    values.insert_or_assign(text::to_upper(entry.pseudonym), table::longest_by_chars(entry.values));
  return values;
}

}  // namespace

std::expected<records::RestoredDocument, std::string> restore_document(
    const std::filesystem::path& path, std::span<const table::Correspondence> entries, Env& env) {
  const std::string extension = lower_extension(path);
  auto bytes = env.read_file(path);
  if (!bytes) return std::unexpected("Lecture impossible : " + bytes.error());

  if (extension == "pdf") return pdf::restore_pdf(*bytes, value_map(entries));
  if (file_kind(extension) != kNoFileKind)
    return std::unexpected(std::string(
        "La restauration des documents Word, Excel, PowerPoint, texte et CSV n'est pas encore disponible dans "
        "cette version."));
  if (is_image_extension(extension))
    return std::unexpected(std::string(
        "Une image pseudonymisée ne peut pas être restaurée : les pixels d'origine ont été effacés. Gardez "
        "l'image d'origine."));
  return std::unexpected(std::string("Formats restaurables : PDF, .docx, .xlsx, .pptx, .txt, .csv, .md."));
}

}  // namespace vq::pipeline
