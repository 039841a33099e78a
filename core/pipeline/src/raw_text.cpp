/*
 * Hands on each raw piece of a PDF as valid UTF-8; a repaired piece lives only until `visit`
 * returns, so callers must not keep the view.
 */
#include "raw_text.h"

#include <string>

#include "vq/pdf/raw_content.h"
#include "vq/text/unicode.h"

namespace vq::pipeline {

void visit_pdf_raw_text(std::span<const std::byte> file, const std::function<void(std::string_view)>& visit) {
  pdf::visit_raw_content(file, [&](std::string_view piece) {
    if (text::is_valid_utf8(piece)) {
      visit(piece);
      return;
    }
    const std::string valid = text::lossy_utf8(piece);
    visit(valid);
  });
}

}  // namespace vq::pipeline
