// An open PDF document and its loaded pages.
//
// A PdfDocument owns the engine's document and, when the document has
// interactive form fields, the form-fill environment that draws them; the
// environment goes before the document. A PdfPage borrows its document's form
// environment, so it must be released before the document. Both may be used
// from any thread, one thread at a time.
#pragma once

#include <cstddef>
#include <expected>
#include <memory>
#include <span>
#include <string>

#include "raw/form_reach.h"
#include "engine/handles.h"

namespace vq::pdf {

class PdfPage {
 public:
  [[nodiscard]] fpdf::PAGE get() const { return page_.get(); }
  // Null when the document has no form fields.
  [[nodiscard]] fpdf::FORMHANDLE form() const { return form_; }

 private:
  friend class PdfDocument;
  PdfPage(PageHandle page, fpdf::FORMHANDLE form) : page_(std::move(page)), form_(form) {}
  PageHandle page_;
  fpdf::FORMHANDLE form_ = nullptr;
};

class PdfDocument {
 public:
  PdfDocument(PdfDocument&&) noexcept = default;
  PdfDocument& operator=(PdfDocument&&) noexcept;
  ~PdfDocument();

  [[nodiscard]] fpdf::DOCUMENT get() const { return document_.get(); }
  [[nodiscard]] int page_count() const;
  // The file the document was opened from.
  [[nodiscard]] std::span<const std::byte> bytes() const { return bytes_; }

  // "Page introuvable : {engine error}" for an index past the last page or a
  // page the engine cannot load; the error of check_forms unchanged.
  [[nodiscard]] std::expected<PdfPage, std::string> load_page(int index) const;

  // Whether the engine may load page `index`: the forms it draws, read from
  // the document's bytes, neither loop nor multiply without bound (see
  // form_reach.h). Loops over pages call it to tell this refusal from the end
  // of the document.
  [[nodiscard]] std::expected<void, std::string> check_forms(int index) const;

  // Whether every node the document's page tree holds as a page is one that
  // the engine takes as a page (see form_reach.h); for work that hands the
  // engine whole ranges of pages before it loads each one.
  [[nodiscard]] std::expected<void, std::string> check_page_nodes() const;

 private:
  friend std::expected<PdfDocument, std::string> open_pdf(std::span<const std::byte> bytes);
  PdfDocument(DocumentHandle document, FormHandle form, std::span<const std::byte> bytes);
  // Declared in release order: the form environment goes first.
  DocumentHandle document_;
  FormHandle form_;
  // Read on the first check and kept for the others.
  std::unique_ptr<FormReach> forms_;
  std::span<const std::byte> bytes_;
};

// Opens a PDF held in memory, without a password. The bytes must outlive the
// document: the engine reads them lazily. Fails with "Ce PDF est protégé par
// un mot de passe." or "PDF illisible : {engine error}".
[[nodiscard]] std::expected<PdfDocument, std::string> open_pdf(std::span<const std::byte> bytes);

}  // namespace vq::pdf
