// A second reading of a PDF through poppler, an engine independent of
// PDFium: a content stream that one of them cannot parse, the other may still
// show, and a viewer built on it would show it too. The analysis compares
// the two readings page by page and the export verification searches both.
//
// poppler is reached through a module of our own (poppler_module/), loaded
// on first use with RTLD_LOCAL, so that the FreeType it brings never stands in
// for the one inside libpdfium.so.
//
// Any thread: every call into poppler takes one process-wide lock of its
// own, held for that call only, since the library keeps global state. A
// PopplerDocument is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct VqPopplerDocument;

namespace vq::pdf {

// The pixels of a page drawn in grey, one byte each, rows packed.
struct GreyImage {
  std::vector<std::uint8_t> pixels;
  int width = 0;
  int height = 0;
};

class PopplerDocument {
 public:
  // Null when poppler cannot open the bytes: damaged past its repair,
  // locked by a password, or too large for its interface. The error, when
  // the module cannot be loaded: "Lecture par poppler impossible : {detail}".
  // The bytes are not copied. Requires: `pdf` outlives the document.
  [[nodiscard]] static std::expected<std::unique_ptr<PopplerDocument>, std::string> open(std::span<const std::byte> pdf);
  ~PopplerDocument();
  PopplerDocument(const PopplerDocument&) = delete;
  PopplerDocument& operator=(const PopplerDocument&) = delete;

  [[nodiscard]] int page_count() const;

  // The text of page `index` (from 0) within its crop box, as UTF-8; empty
  // for a page poppler cannot read.
  [[nodiscard]] std::string page_text(int index) const;

  // Page `index` drawn on white at `width` pixels across, the height
  // following the page's proportions, as `page_width` points wide (the width
  // the rest of the system gives the page, rotation applied). Errors are a
  // French detail for the caller to prefix.
  [[nodiscard]] std::expected<GreyImage, std::string> render_grey(int index, int width, float page_width) const;

 private:
  explicit PopplerDocument(VqPopplerDocument* document) : document_(document) {}
  VqPopplerDocument* document_;
};

}  // namespace vq::pdf
