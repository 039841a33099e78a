// Editing every page of a document, then gathering the pages alone into a
// new document.
//
// PDFium's content regeneration (FPDFPage_GenerateContent) walks every object
// of the page's document, at every call, to find the streams that several
// pages share: edited in place, the pages of a document of n pages cost n
// walks of n pages each. A document of more than kPagesPerBatch pages is
// therefore edited in working documents of that many pages each, imported
// from the source and, once edited, into the new document; the walks then
// cover one batch. Resources shared by pages of different batches (a font, a
// logo) are copied once per batch. Smaller documents are edited in place, as
// before. One thread at a time, under the engine's lock like every call.
//
// The new document would hold every regenerated page's content in the clear
// until it is saved, several times the file's size for a long document. Each
// edited batch is therefore saved, which compresses its streams as saving the
// new document would, and its pages are taken from that file read back; the
// saved new document is the same file. Where saving would also write a
// stream's dictionary anew (holds_indirect_stream_keys), pages are taken from
// the batch itself.
#pragma once

#include <expected>
#include <functional>
#include <string>

#include "engine/document.h"
#include "engine/handles.h"

namespace vq::pdf {

inline constexpr int kPagesPerBatch = 100;

class PageEditing {
 public:
  virtual ~PageEditing() = default;
  // Before the pages edited in `document` (the source or a working one):
  // what they need of it, such as fonts.
  [[nodiscard]] virtual std::expected<void, std::string> begin(fpdf::DOCUMENT document) = 0;
  // Page `index` of the source, loaded in `document`.
  [[nodiscard]] virtual std::expected<void, std::string> edit(fpdf::DOCUMENT document, fpdf::PAGE page, int index) = 0;
  // After the document's pages went into the new one, before it is closed.
  virtual void end() {}
};

// Appends every page of `from` to `into`; false on failure.
using GatherPages = std::function<bool(fpdf::DOCUMENT into, fpdf::DOCUMENT from)>;

// The new document holding the edited pages. Errors: those of editing and
// of check_forms unchanged, "Page : {engine error}" for a page that cannot be
// loaded, "Copie des pages : …" when the pages cannot be imported, and
// new_document's.
[[nodiscard]] std::expected<DocumentHandle, std::string> edit_pages_into_new_document(const PdfDocument& source,
                                                                                      PageEditing& editing,
                                                                                      const GatherPages& gather);

}  // namespace vq::pdf
