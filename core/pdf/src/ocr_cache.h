// The characters OCR recognised, kept per document and page for as long as
// the engine lives, and the library's own access to an engine's cache and
// recognition workers. The OCR step is their one user.
//
// OcrCache locks itself for each lookup or store: safe to use from any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vq/pdf/engine.h"
#include "vq/pdf/page_char.h"
#include "vq/pdf/recogniser.h"

namespace vq::pdf {

// Characters recognised per (document key, page index). Entries are added or
// replaced, never removed, while the engine lives.
class OcrCache {
 public:
  OcrCache();
  ~OcrCache();
  OcrCache(const OcrCache&) = delete;
  OcrCache& operator=(const OcrCache&) = delete;

  [[nodiscard]] std::optional<std::vector<PageChar>> find(std::uint64_t document, std::uint16_t page) const;
  void store(std::uint64_t document, std::uint16_t page, std::vector<PageChar> chars);

 private:
  struct Map;
  std::unique_ptr<Map> map_;
};

// The engine's cache.
[[nodiscard]] OcrCache& ocr_cache(PdfEngine& engine);

class RecognitionWorkers;

// The workers that recognise the engine's rendered pages: Tesseract ("fra+eng",
// LSTM), one per worker, unless another recogniser was given
// (PdfEngine::use_recogniser).
[[nodiscard]] RecognitionWorkers& recognition_workers(PdfEngine& engine);

}  // namespace vq::pdf
