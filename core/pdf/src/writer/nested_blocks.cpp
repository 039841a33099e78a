#include <fmt/core.h>

#include <algorithm>

#include "writer/redaction_steps.h"

namespace vq::pdf {
namespace {

// Text is searched inside at most nine levels of form objects.
constexpr unsigned kDeepestLevel = 8;
// Each pass flattens one level; deeper text stays in its block and is reported.
constexpr unsigned kMaxPasses = 4;

// Whether `test` holds for one of the form's children that can be taken,
// given with its object type; stops at the first that does.
template <class Test>
bool any_child(fpdf::PAGEOBJECT form, Test test) {
  const auto& api = fpdf::pdfium();
  const int count = api.FPDFFormObj_CountObjects(form);
  for (int i = 0; i < count; ++i) {
    fpdf::PAGEOBJECT child = api.FPDFFormObj_GetObject(form, static_cast<unsigned long>(i));
    if (child != nullptr && test(child, api.FPDFPageObj_GetType(child))) return true;
  }
  return false;
}

bool image_under_zones(fpdf::PAGEOBJECT form, const fpdf::Matrix& form_to_page,
                       const std::vector<records::PageRect>& zones,
                       unsigned depth) {
  if (depth > kDeepestLevel) return false;
  const auto& api = fpdf::pdfium();
  return any_child(form, [&](fpdf::PAGEOBJECT child, int type) {
    if (type != fpdf::kImageObject && type != fpdf::kFormObject) return false;
    fpdf::Matrix own{};
    if (!api.FPDFPageObj_GetMatrix(child, &own)) return false;
    const fpdf::Matrix to_page = concat(own, form_to_page);
    if (type == fpdf::kFormObject) return image_under_zones(child, to_page, zones, depth + 1);
    return under_a_zone(zones, unit_square_bounds(to_page));
  });
}

}  // namespace

fpdf::Matrix concat(const fpdf::Matrix& m, const fpdf::Matrix& n) {
  return fpdf::Matrix{m.a * n.a + m.b * n.c,       m.a * n.b + m.b * n.d,       m.c * n.a + m.d * n.c,
                      m.c * n.b + m.d * n.d,       m.e * n.a + m.f * n.c + n.e, m.e * n.b + m.f * n.d + n.f};
}

records::PageRect unit_square_bounds(const fpdf::Matrix& m) {
  const std::array<float, 4> xs{m.e, m.a + m.e, m.c + m.e, m.a + m.c + m.e};
  const std::array<float, 4> ys{m.f, m.b + m.f, m.d + m.f, m.b + m.d + m.f};
  return records::PageRect{std::ranges::min(xs), std::ranges::min(ys), std::ranges::max(xs), std::ranges::max(ys)};
}

bool holds_image_under_zones(fpdf::PAGEOBJECT form, const std::vector<records::PageRect>& zones) {
  fpdf::Matrix form_to_page{};
  if (zones.empty() || !fpdf::pdfium().FPDFPageObj_GetMatrix(form, &form_to_page)) return false;
  return image_under_zones(form, form_to_page, zones, 0);
}

bool walk_page_objects(const ObjectChars& object_chars, fpdf::PAGEOBJECT form, const CharFlags& removed,
                       unsigned depth) {
  if (depth > kDeepestLevel) return false;
  return any_child(form, [&](fpdf::PAGEOBJECT child, int type) {
    if (type == fpdf::kTextObject) return holds_removed(object_chars.of(child), removed);
    return type == fpdf::kFormObject && walk_page_objects(object_chars, child, removed, depth + 1);
  });
}

bool insert_object_at(fpdf::PAGE page, std::size_t index, ObjectHandle object) {
  const auto& api = fpdf::pdfium();
  const int count = api.FPDFPage_CountObjects(page);
  if (count >= 0 && index > static_cast<std::size_t>(count)) {
    api.FPDFPage_InsertObject(page, object.release());
    return true;
  }
  if (!api.FPDFPage_InsertObjectAtIndex(page, object.get(), index)) return false;
  (void)object.release();  // the page owns it now
  return true;
}

bool flatten_form_object(fpdf::PAGE page, int index) {
  const auto& api = fpdf::pdfium();
  fpdf::PAGEOBJECT form = api.FPDFPage_GetObject(page, index);
  if (form == nullptr || api.FPDFPageObj_GetType(form) != fpdf::kFormObject) return false;
  fpdf::Matrix m{};
  if (!api.FPDFPageObj_GetMatrix(form, &m)) return false;
  const int count = api.FPDFFormObj_CountObjects(form);
  if (count < 0) return false;

  // Taken from the last child to the first; a failure destroys those taken out.
  std::vector<ObjectHandle> children;
  children.reserve(static_cast<std::size_t>(count));
  for (int k = count - 1; k >= 0; --k) {
    fpdf::PAGEOBJECT child = api.FPDFFormObj_GetObject(form, static_cast<unsigned long>(k));
    if (child == nullptr || !api.FPDFFormObj_RemoveObject(form, child)) return false;
    // The child keeps its place on the page once out of the form's space.
    api.FPDFPageObj_Transform(child, m.a, m.b, m.c, m.d, m.e, m.f);
    children.emplace_back(child);
  }
  if (!api.FPDFPage_RemoveObject(page, form)) return false;
  api.FPDFPageObj_Destroy(form);

  // Each at the same index, last child first: the first ends at `index`.
  for (ObjectHandle& child : children)
    if (!insert_object_at(page, static_cast<std::size_t>(index), std::move(child))) return false;
  return true;
}

std::expected<void, std::string> flatten_nested_blocks(PageWork& work) {
  const auto& api = fpdf::pdfium();
  for (unsigned pass = 0; pass < kMaxPasses; ++pass) {
    std::vector<int> listed;
    // The zones as they stand before this pass: flattening keeps every
    // object where it is drawn.
    const std::vector<records::PageRect> zones = zone_rects(page_zones(work.items, work.chars));
    for (int i = 0;; ++i) {
      fpdf::PAGEOBJECT object = api.FPDFPage_GetObject(work.page, i);
      if (object == nullptr) break;
      if (api.FPDFPageObj_GetType(object) == fpdf::kFormObject &&
          (walk_page_objects(work.object_chars, object, work.removed, 0) || holds_image_under_zones(object, zones)))
        listed.push_back(i);
    }
    if (listed.empty()) return {};

    // From the highest index down, so the lower ones stay valid.
    for (auto it = listed.rbegin(); it != listed.rend(); ++it)
      if (!flatten_form_object(work.page, *it))
        work.warn(fmt::format("Page {} : un bloc imbriqué n'a pas pu être mis à plat ; la vérification dira si des "
                              "données subsistent.",
                              work.page_number()));

    auto text = read_page_text(work.page);
    if (!text) return std::unexpected(text.error());
    if (page_text(text->chars) != page_text(work.chars))
      work.warn(fmt::format("Page {} : l'ordre du texte a changé en mettant à plat un bloc imbriqué ; la "
                            "vérification dira si des données subsistent.",
                            work.page_number()));
    work.chars = std::move(text->chars);
    work.object_chars = std::move(text->object_chars);
    work.removed = collect_removed_char_indexes(work.items, work.chars);
  }
  return {};
}

}  // namespace vq::pdf
