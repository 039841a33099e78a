#include "vq/pipeline/document_analysis.h"

#include <utility>
#include <variant>

#include "image_analysis.h"
#include "vq/office/office_analysis.h"
#include "vq/office/office_document.h"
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
  const std::uint8_t kind = std::get<SourceFormat::Office>(format).kind;
  auto analysis = office::analyse_office_document(document.bytes, kind, terms);
  if (!analysis) return std::unexpected(analysis.error());
  // A Word document converted from .doc, .rtf or .odt keeps what the user
  // wrote; a workbook converted from .xls or .ods loses more, and says so.
  if (kind == office::kExcelKind && document.converted) {
    analysis->warnings.insert(analysis->warnings.begin(), std::string(kConvertedWorkbookNote));
  }
  return analysis;
}

}  // namespace vq::pipeline
