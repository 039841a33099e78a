// Our own raw readings of a PDF, over any bytes, PDFium not involved: the
// form check's (core/pdf/src/raw/form_reach.h: the object index, the
// cross-reference tables, the page tree and the forms each page reaches),
// and the writer's scan for stream keys given by reference
// (raw/indirect_stream_keys.h).
#include <cstddef>
#include <cstdint>
#include <span>

#include "raw/form_reach.h"
#include "raw/indirect_stream_keys.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vq::pdf::FormReach reach(std::span(reinterpret_cast<const std::byte*>(data), size));
  static_cast<void>(reach.check_page_nodes());
  for (int page = 0; page < 8; ++page) static_cast<void>(reach.check_page(page));
  static_cast<void>(vq::pdf::holds_indirect_stream_keys(std::span(reinterpret_cast<const std::byte*>(data), size)));
  return 0;
}
