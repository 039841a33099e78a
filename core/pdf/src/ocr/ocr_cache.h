// The characters OCR recognised, kept per document and page while the engine
// lives and within a byte budget, and the library's own access to an engine's
// cache and recognition workers. The OCR step is their one user.
//
// OcrCache locks itself for each lookup or store: safe to use from any thread.
#pragma once

#include <cstddef>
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

// Characters recognised per (document key, page index). Past the budget the
// pages least recently found or stored are dropped; each store is numbered,
// so that what was stored after a mark can be dropped at once.
class OcrCache {
 public:
  // Some thousand pages of dense text.
  static constexpr std::size_t kDefaultBudget = std::size_t{256} << 20;

  explicit OcrCache(std::size_t byte_budget = kDefaultBudget);
  ~OcrCache();
  OcrCache(const OcrCache&) = delete;
  OcrCache& operator=(const OcrCache&) = delete;

  [[nodiscard]] std::optional<std::vector<PageChar>> find(std::uint64_t document, std::uint16_t page) const;
  // A page larger than the whole budget is not kept.
  void store(std::uint64_t document, std::uint16_t page, std::vector<PageChar> chars);

  // The number of the last store so far.
  [[nodiscard]] std::uint64_t mark() const;
  // Drops every page stored after `mark` was taken.
  void forget_since(std::uint64_t mark);

  // What the kept pages are counted at, and how many there are.
  [[nodiscard]] std::size_t bytes() const;
  [[nodiscard]] std::size_t pages() const;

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
