#include "vq/pipeline/document_analysis.h"

#include <utility>
#include <variant>

#include "image_analysis.h"
#include "vq/pdf/pdf_analysis.h"

namespace vq::pipeline {

std::expected<records::Analysis, std::string> analyse_document(pdf::PdfEngine& engine, const LoadedDocument& document,
                                                               const detect::TermList& terms) {
  const auto& format = document.source_format.value;
  if (std::holds_alternative<SourceFormat::Pdf>(format)) return pdf::analyse_pdf(engine, document.bytes, terms);
  if (std::holds_alternative<SourceFormat::Image>(format)) {
    auto analysis = pdf::analyse_pdf(engine, document.bytes, terms);
    if (!analysis) return std::unexpected(analysis.error());
    adapt_to_image(*analysis);
    return analysis;
  }
  // An empty analysis would tell the user that the document holds no
  // personal data; until these formats can be analysed they are refused.
  return std::unexpected(std::string(
      "L'analyse des documents Word, Excel, PowerPoint, texte et CSV n'est pas encore disponible dans cette "
      "version. Enregistrez le document au format PDF puis ouvrez le PDF."));
}

}  // namespace vq::pipeline
