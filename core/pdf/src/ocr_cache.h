// The characters OCR recognised, kept per document and page for as long as
// the engine lives, and the library's own access to an engine's cache and
// recogniser. The OCR step is their one user.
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

// The recogniser used by OCR: Tesseract ("fra+eng", LSTM), initialised on
// first use, unless another was given (PdfEngine::use_recogniser).
// Requires: the engine call lock is held (the OCR step takes it).
[[nodiscard]] std::expected<TextRecogniser*, std::string> engine_recogniser(PdfEngine& engine);

}  // namespace vq::pdf
