/*
 * Opens a PDF from memory and loads its pages through PDFium, returning failures as French
 * messages. open_pdf loads the bytes, creates a form environment when the document has forms, and
 * moves both into the PdfDocument. From there load_page runs the form check before the engine
 * loads the page, and lends the page the form handle.
 */
#include "engine/document.h"

#include "vq/text/errors.h"

namespace vq::pdf {

PdfDocument& PdfDocument::operator=(PdfDocument&& other) noexcept {
  // The old form environment must go while its document is still open; assigning document_ first
  // would close that document under it.
  form_.reset();
  document_ = std::move(other.document_);
  form_ = std::move(other.form_);
  forms_ = std::move(other.forms_);
  bytes_ = other.bytes_;
  return *this;
}

PdfDocument::~PdfDocument() {
  form_.reset();
  document_.reset();
}

int PdfDocument::page_count() const { return fpdf::pdfium().FPDF_GetPageCount(document_.get()); }

PdfDocument::PdfDocument(DocumentHandle document, FormHandle form, std::span<const std::byte> bytes)
    : document_(std::move(document)), form_(std::move(form)), forms_(std::make_unique<FormReach>(bytes)), bytes_(bytes) {}

std::expected<void, std::string> PdfDocument::check_forms(int index) const { return forms_->check_page(index); }

std::expected<void, std::string> PdfDocument::check_page_nodes() const { return forms_->check_page_nodes(); }

std::expected<PdfPage, std::string> PdfDocument::load_page(int index) const {
  // This comes before the range test, so an error of the check is the one returned even for an
  // index out of range.
  if (auto checked = check_forms(index); !checked) return std::unexpected(checked.error());
  const auto& api = fpdf::pdfium();
  if (index < 0 || index >= page_count())
    return std::unexpected(text::step_error("Page introuvable", fpdf::engine_error_text(fpdf::kErrPage)));
  PageHandle page(api.FPDF_LoadPage(document_.get(), index));
  if (!page) return std::unexpected(text::step_error("Page introuvable", fpdf::engine_error_text(fpdf::kErrPage)));
  return PdfPage(std::move(page), form_.get());
}

std::expected<PdfDocument, std::string> open_pdf(std::span<const std::byte> bytes) {
  const auto& api = fpdf::pdfium();
  DocumentHandle document;
  unsigned long code = fpdf::kErrSuccess;
  {
    // PDFium keeps the last error in one global: the load and the read of its
    // error must not be split by another thread's call.
    auto lock = fpdf::lock_engine();
    document.reset(api.FPDF_LoadMemDocument64.unlocked(bytes.data(), bytes.size(), nullptr));
    if (!document) code = api.FPDF_GetLastError.unlocked();
  }
  if (!document) {
    // A failed load that left kErrSuccess, or a code past kErrPage, is reported as an unknown
    // error, so a failure never reads as success.
    if (code < fpdf::kErrUnknown || code > fpdf::kErrPage) code = fpdf::kErrUnknown;
    if (code == fpdf::kErrPassword) return std::unexpected(std::string("Ce PDF est protégé par un mot de passe."));
    return std::unexpected(text::step_error("PDF illisible", fpdf::engine_error_text(code)));
  }
  FormHandle form;
  if (api.FPDF_GetFormType(document.get()) != fpdf::kFormTypeNone) {
    // PDFium keeps the pointer for the environment's lifetime; one shared,
    // immutable, all-null table serves every document.
    static fpdf::FormFillInfo info;
    // A null handle here does not fail the opening: the pages then carry a null form.
    form.reset(api.FPDFDOC_InitFormFillEnvironment(document.get(), &info));
  }
  return PdfDocument(std::move(document), std::move(form), bytes);
}

}  // namespace vq::pdf
