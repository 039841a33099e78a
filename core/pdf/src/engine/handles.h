// Owning wrappers for PDFium handles. Each deleter calls the library through
// the bound table, so it takes the engine call lock like any other call:
// never let one go out of scope while holding that lock yourself.
//
// Requires: the library is bound before any handle is made. A page, text
// page or annotation must be released before the document it came from.
// ObjectHandle owns a page object that belongs to no page (made but not yet
// inserted, or removed); once inserted, release() it to the page.
#pragma once

#include <memory>
#include <type_traits>

#include "engine/pdfium_api.h"

namespace vq::pdf {

struct CloseDocument {
  void operator()(fpdf::DOCUMENT d) const { fpdf::pdfium().FPDF_CloseDocument(d); }
};
struct ClosePage {
  void operator()(fpdf::PAGE p) const { fpdf::pdfium().FPDF_ClosePage(p); }
};
struct CloseTextPage {
  void operator()(fpdf::TEXTPAGE t) const { fpdf::pdfium().FPDFText_ClosePage(t); }
};
struct DestroyBitmap {
  void operator()(fpdf::BITMAP b) const { fpdf::pdfium().FPDFBitmap_Destroy(b); }
};
struct ExitForm {
  void operator()(fpdf::FORMHANDLE f) const { fpdf::pdfium().FPDFDOC_ExitFormFillEnvironment(f); }
};
struct DestroyObject {
  void operator()(fpdf::PAGEOBJECT o) const { fpdf::pdfium().FPDFPageObj_Destroy(o); }
};
struct CloseAnnotation {
  void operator()(fpdf::ANNOTATION a) const { fpdf::pdfium().FPDFPage_CloseAnnot(a); }
};
struct CloseFont {
  void operator()(fpdf::FONT f) const { fpdf::pdfium().FPDFFont_Close(f); }
};

using DocumentHandle = std::unique_ptr<std::remove_pointer_t<fpdf::DOCUMENT>, CloseDocument>;
using PageHandle = std::unique_ptr<std::remove_pointer_t<fpdf::PAGE>, ClosePage>;
using TextPageHandle = std::unique_ptr<std::remove_pointer_t<fpdf::TEXTPAGE>, CloseTextPage>;
using BitmapHandle = std::unique_ptr<std::remove_pointer_t<fpdf::BITMAP>, DestroyBitmap>;
using FormHandle = std::unique_ptr<std::remove_pointer_t<fpdf::FORMHANDLE>, ExitForm>;
using ObjectHandle = std::unique_ptr<std::remove_pointer_t<fpdf::PAGEOBJECT>, DestroyObject>;
using AnnotationHandle = std::unique_ptr<std::remove_pointer_t<fpdf::ANNOTATION>, CloseAnnotation>;
using FontHandle = std::unique_ptr<std::remove_pointer_t<fpdf::FONT>, CloseFont>;

}  // namespace vq::pdf
