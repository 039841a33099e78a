#include <cmath>

#include "text_layer/page_chars.h"
#include "writer/redaction_steps.h"

namespace vq::pdf {

std::expected<PageTextLayer, std::string> read_page_text(fpdf::PAGE page) {
  TextPageHandle text_page(fpdf::pdfium().FPDFText_LoadPage(page));
  if (!text_page) return std::unexpected(step_error("Texte"));
  std::vector<PageChar> chars = extract_page_chars(text_page.get());
  // The size read for the text layer is the font size times the matrix's d,
  // 0 for text turned by 90 degrees and negative at 180: such text would be
  // written back at the default size. Its true size is the length of the
  // matrix's second column.
  const auto& api = fpdf::pdfium();
  for (std::size_t i = 0; i < chars.size(); ++i) {
    PageChar& c = chars[i];
    if (c.size > 0 || c.angle <= 0.01f) continue;
    fpdf::Matrix m{};
    if (!api.FPDFText_GetMatrix(text_page.get(), static_cast<int>(i), &m)) continue;
    c.size = static_cast<float>(api.FPDFText_GetFontSize(text_page.get(), static_cast<int>(i))) * std::hypot(m.c, m.d);
  }
  return PageTextLayer{std::move(chars), ObjectChars(text_page.get())};
}

ObjectChars::ObjectChars(fpdf::TEXTPAGE text_page) {
  const auto& api = fpdf::pdfium();
  auto lock = fpdf::lock_engine();  // once for the page, not per character
  const int count = api.FPDFText_CountChars.unlocked(text_page);
  // One pass over the characters serves every object of the page, where
  // asking per object would scan the page once for each of them.
  for (int i = 0; i < count; ++i) {
    fpdf::PAGEOBJECT object = api.FPDFText_GetTextObject.unlocked(text_page, i);
    if (object != nullptr) chars_[object].push_back(static_cast<std::size_t>(i));
  }
}

std::span<const std::size_t> ObjectChars::of(fpdf::PAGEOBJECT text_object) const {
  auto found = chars_.find(text_object);
  if (found == chars_.end()) return {};
  return found->second;
}

}  // namespace vq::pdf
