// The form check's own reading of a PDF (core/pdf/src/form_reach.h): the
// object index, the cross-reference tables, the page tree and the forms
// each page reaches, over any bytes. PDFium is not involved.
#include <cstddef>
#include <cstdint>
#include <span>

#include "raw/form_reach.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vq::pdf::FormReach reach(std::span(reinterpret_cast<const std::byte*>(data), size));
  static_cast<void>(reach.check_page_nodes());
  for (int page = 0; page < 8; ++page) static_cast<void>(reach.check_page(page));
  return 0;
}
