#include "engine/page_batches.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "engine/document_saving.h"
#include "raw/indirect_stream_keys.h"
#include "writer/redaction_steps.h"
#include "vq/text/errors.h"

namespace vq::pdf {
namespace {

std::string page_error() { return text::step_error("Page", fpdf::engine_error_text(fpdf::kErrPage)); }

// Edits pages [0, count) of `document`, which are pages [first, first +
// count) of `source`.
std::expected<void, std::string> edit_all(const PdfDocument& source, fpdf::DOCUMENT document, int first, int count,
                                          PageEditing& editing) {
  const auto& api = fpdf::pdfium();
  for (int i = 0; i < count; ++i) {
    if (auto checked = source.check_forms(first + i); !checked) return std::unexpected(checked.error());
    PageHandle page(api.FPDF_LoadPage(document, i));
    if (!page) return std::unexpected(page_error());
    if (auto edited = editing.edit(document, page.get(), first + i); !edited) return edited;
    if (!api.FPDFPage_GenerateContent(page.get())) return std::unexpected(step_error("Régénération"));
  }
  return {};
}

}  // namespace

std::expected<DocumentHandle, std::string> edit_pages_into_new_document(const PdfDocument& source,
                                                                        PageEditing& editing,
                                                                        const GatherPages& gather) {
  const auto& api = fpdf::pdfium();
  // Pages are copied in ranges before each is loaded: a node the engine does
  // not take as a page must not reach it.
  if (auto nodes = source.check_page_nodes(); !nodes) return std::unexpected(nodes.error());
  const int count = std::max(source.page_count(), 0);
  if (count <= kPagesPerBatch) {
    if (auto begun = editing.begin(source.get()); !begun) return std::unexpected(begun.error());
    if (auto edited = edit_all(source, source.get(), 0, count, editing); !edited)
      return std::unexpected(edited.error());
    auto output = new_document();
    if (!output) return std::unexpected(output.error());
    const bool gathered = gather(output->get(), source.get());
    editing.end();
    if (!gathered) return std::unexpected(step_error("Copie des pages"));
    return std::move(*output);
  }

  // Saving writes a stream's dictionary anew where it compresses or inflates
  // the stream: a value of that dictionary held elsewhere would stay in a
  // batch's file but be reached no more from its pages.
  const bool saved_alike = !holds_indirect_stream_keys(source.bytes());
  auto output = new_document();
  if (!output) return std::unexpected(output.error());
  for (int first = 0; first < count; first += kPagesPerBatch) {
    const int size = std::min(kPagesPerBatch, count - first);
    auto batch = new_document();
    if (!batch) return std::unexpected(batch.error());
    std::vector<int> indexes(static_cast<std::size_t>(size));
    std::iota(indexes.begin(), indexes.end(), first);
    {
      // The engine keeps what it parsed of a document until it closes it:
      // each batch is copied from the source opened anew, so that the
      // source does not come to hold every page's content.
      auto reading = open_pdf(source.bytes());
      if (!reading) return std::unexpected(reading.error());
      if (!api.FPDF_ImportPagesByIndex(batch->get(), reading->get(), indexes.data(), indexes.size(), 0))
        return std::unexpected(step_error("Copie des pages"));
    }
    if (auto begun = editing.begin(batch->get()); !begun) return std::unexpected(begun.error());
    auto edited = edit_all(source, batch->get(), first, size, editing);
    if (!edited) {
      editing.end();
      return std::unexpected(edited.error());
    }
    if (!saved_alike) {
      const bool gathered = gather(output->get(), batch->get());
      editing.end();
      if (!gathered) return std::unexpected(step_error("Copie des pages"));
      continue;
    }
    // The batch goes to the new document as a saved file read back: its
    // streams then come compressed, as saving would compress them, instead
    // of lying in the clear until the whole document is saved.
    auto saved = saved_bytes(batch->get());
    editing.end();
    batch->reset();
    if (!saved) return std::unexpected(step_error("Enregistrement"));
    const DocumentHandle reread = read_saved(*saved);
    if (!reread || !gather(output->get(), reread.get())) return std::unexpected(step_error("Copie des pages"));
  }
  return std::move(*output);
}

}  // namespace vq::pdf
