#include "raw_text.h"

#include "vq/pdf/raw_content.h"
#include "vq/text/unicode.h"

namespace vq::pipeline {

std::string pdf_raw_text(std::span<const std::byte> file) {
  std::string raw = pdf::pdf_raw_content(file);
  if (text::is_valid_utf8(raw)) return raw;
  return text::lossy_utf8(raw);
}

}  // namespace vq::pipeline
