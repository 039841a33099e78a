// Text that a page draws but its text layer leaves out: the engine reads no
// character of a text object drawn with no width (horizontal scaling 0, a
// matrix that flattens it), while other readers, poppler among them, give its
// strings all the same. On a page with findings such an object whose text
// names a removed value is taken off the page; the others stay as they were.
#include <algorithm>
#include <cmath>

#include "writer/redaction_steps.h"
#include "vq/text/unicode.h"

namespace vq::pdf {
namespace {

// Apart from the page and from each other, so that the engine takes none of
// them for a copy of another drawn on the same spot.
// A matrix whose determinant is below this draws its text with no width.
constexpr float kFlat = 1e-6f;

fpdf::Matrix readable_matrix(std::size_t k) {
  return fpdf::Matrix{1, 0, 0, 1, 0, -1000.0f * static_cast<float>(k + 1)};
}

}  // namespace

std::expected<void, std::string> remove_unread_text_naming_values(PageWork& work) {
  const auto values = removed_values(work.items, work.chars);
  if (values.empty()) return {};
  const auto& api = fpdf::pdfium();
  struct Unread {
    fpdf::PAGEOBJECT object;
    fpdf::Matrix matrix;
  };
  // The engine reads no character of an object whose matrix flattens it;
  // telling them by their matrix spares every page a second text layer.
  std::vector<Unread> unread;
  for (int i = 0;; ++i) {
    fpdf::PAGEOBJECT object = api.FPDFPage_GetObject(work.page, i);
    if (object == nullptr) break;
    fpdf::Matrix m{};
    if (api.FPDFPageObj_GetType(object) == fpdf::kTextObject && api.FPDFPageObj_GetMatrix(object, &m) &&
        std::abs(m.a * m.d - m.b * m.c) < kFlat)
      unread.push_back({object, m});
  }
  if (unread.empty()) return {};

  // Drawn with a plain matrix for a moment, each object's characters read.
  for (std::size_t k = 0; k < unread.size(); ++k) {
    const fpdf::Matrix plain = readable_matrix(k);
    (void)api.FPDFPageObj_SetMatrix(unread[k].object, &plain);
  }
  std::vector<bool> names_value(unread.size(), false);
  {
    TextPageHandle text_page(api.FPDFText_LoadPage(work.page));
    if (!text_page) return std::unexpected(step_error("Texte"));
    const ObjectChars read(text_page.get());
    for (std::size_t k = 0; k < unread.size(); ++k) {
      std::u16string units;
      for (const std::size_t i : read.of(unread[k].object))
        units += static_cast<char16_t>(api.FPDFText_GetUnicode(text_page.get(), static_cast<int>(i)));
      names_value[k] = !units.empty() && names_a_value(text::utf16_to_utf8(units), values);
    }
  }
  for (std::size_t k = 0; k < unread.size(); ++k) {
    if (!names_value[k]) {
      (void)api.FPDFPageObj_SetMatrix(unread[k].object, &unread[k].matrix);
      continue;
    }
    if (!api.FPDFPage_RemoveObject(work.page, unread[k].object)) return std::unexpected(step_error("Suppression objet"));
    api.FPDFPageObj_Destroy(unread[k].object);
    ++work.report->text_objects_rewritten;
  }
  return {};
}

}  // namespace vq::pdf
