#include "engine/document_saving.h"

#include <cstddef>

#include "vq/text/errors.h"

namespace vq::pdf {
namespace {

struct MemoryWriter {
  fpdf::FileWrite header;
  std::vector<std::byte>* out = nullptr;
};

int write_block(fpdf::FileWrite* self, const void* data, unsigned long size) {
  // header is the first member, so the engine's pointer is the writer's.
  auto* writer = reinterpret_cast<MemoryWriter*>(self);
  const auto* bytes = static_cast<const std::byte*>(data);
  writer->out->insert(writer->out->end(), bytes, bytes + size);
  return 1;
}

struct SizeCounter {
  fpdf::FileWrite header;
  std::size_t size = 0;
};

int count_block(fpdf::FileWrite* self, const void* /*data*/, unsigned long size) {
  reinterpret_cast<SizeCounter*>(self)->size += size;
  return 1;
}

}  // namespace

std::expected<DocumentHandle, std::string> new_document() {
  const auto& api = fpdf::pdfium();
  DocumentHandle output;
  unsigned long code = fpdf::kErrSuccess;
  {
    // The creation and the read of its error must not be split by another call.
    auto lock = fpdf::lock_engine();
    output.reset(api.FPDF_CreateNewDocument.unlocked());
    if (!output) code = api.FPDF_GetLastError.unlocked();
  }
  if (!output) return std::unexpected(text::step_error("Nouveau document", fpdf::engine_error_text(code)));
  return output;
}

std::optional<std::vector<std::byte>> saved_bytes(fpdf::DOCUMENT document, SaveSizing sizing) {
  const auto& api = fpdf::pdfium();
  std::vector<std::byte> bytes;
  if (sizing == SaveSizing::counted_first) {
    // Saving again gives as many bytes but for the random identifier, of
    // fixed length; should it give more, the buffer grows.
    SizeCounter counter{{1, &count_block}};
    if (!api.FPDF_SaveAsCopy(document, &counter.header, 0)) return std::nullopt;
    bytes.reserve(counter.size);
  }
  MemoryWriter writer{{1, &write_block}, &bytes};
  if (!api.FPDF_SaveAsCopy(document, &writer.header, 0)) return std::nullopt;
  return bytes;
}

DocumentHandle read_saved(std::span<const std::byte> bytes) {
  return DocumentHandle(fpdf::pdfium().FPDF_LoadMemDocument64(bytes.data(), bytes.size(), nullptr));
}

}  // namespace vq::pdf
