#include <fmt/core.h>

#include <algorithm>
#include <unordered_map>
#include <cmath>

#include "text_layer/page_chars.h"
#include "writer/redaction_steps.h"
#include "vq/text/unicode.h"
#include "writer/wide_text.h"

namespace vq::pdf {
namespace {

constexpr float kRadiansPerDegree = 0.017453292f;
constexpr float kAngleTolerance = 0.01f;

bool blank_run(std::span<const std::size_t> run, std::span<const PageChar> chars) {
  return std::ranges::none_of(run, [&](std::size_t i) { return !text::trim(chars[i].text).empty(); });
}

bool unwritable(const PageChar& c) { return c.text.empty() || c.text.find('\0') != std::string::npos; }

// The object's render mode and fill colour, which its rewritten runs keep.
void read_look(fpdf::PAGEOBJECT object, TextRewrite& rewrite) {
  const auto& api = fpdf::pdfium();
  const int mode = api.FPDFTextObj_GetTextRenderMode(object);
  rewrite.render_mode = static_cast<std::int8_t>(mode >= -1 && mode <= 7 ? mode : -1);
  unsigned r = 0, g = 0, b = 0, a = 255;
  rewrite.fill_colour = {0, 0, 0, 255};
  if (api.FPDFPageObj_GetFillColor(object, &r, &g, &b, &a))
    rewrite.fill_colour = {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b),
                           static_cast<std::uint8_t>(a)};
}

// A text object as the selection met it: where it stands and at what size.
struct PlacedText {
  fpdf::PAGEOBJECT object = nullptr;
  std::size_t index = 0;    // among the page's objects
  std::size_t rewrite = 0;  // of an object to rewrite: its place in the selection's rewrites
  records::PageRect bounds;
  float font_size = 0;
  float x = 0, y = 0;
};

std::optional<PlacedText> placed_text(fpdf::PAGEOBJECT object, std::size_t index, const records::PageRect& bounds) {
  const auto& api = fpdf::pdfium();
  PlacedText placed;
  placed.object = object;
  placed.index = index;
  placed.bounds = bounds;
  fpdf::Matrix m{};
  if (!api.FPDFTextObj_GetFontSize(object, &placed.font_size) || !api.FPDFPageObj_GetMatrix(object, &m))
    return std::nullopt;
  placed.x = m.e;
  placed.y = m.f;
  return placed;
}

// The engine's text layer leaves out a text object that repeats an earlier
// one a fraction of a character aside (fake bold, drop shadows), so such a
// copy has no characters of its own. Same size, same extent and overlapping
// is what the copy of an object looks like.
bool same_drawing(const PlacedText& copy, const PlacedText& original) {
  const auto close = [](float a, float b) { return std::abs(a - b) <= 0.5f + 0.01f * std::max(a, b); };
  const float copy_width = copy.bounds.x1 - copy.bounds.x0, original_width = original.bounds.x1 - original.bounds.x0;
  const float copy_height = copy.bounds.y1 - copy.bounds.y0;
  const float original_height = original.bounds.y1 - original.bounds.y0;
  return copy.font_size == original.font_size && close(copy_width, original_width) &&
         close(copy_height, original_height) && overlaps(copy.bounds, original.bounds);
}

}  // namespace

float page_space_radians(float engine_degrees) {
  // The engine measures a character's angle clockwise; page space turns
  // counter-clockwise.
  return -engine_degrees * kRadiansPerDegree;
}

void place_object(fpdf::PAGEOBJECT object, float engine_degrees, float x, float y) {
  const auto& api = fpdf::pdfium();
  if (std::abs(engine_degrees) > kAngleTolerance) {
    const float theta = page_space_radians(engine_degrees);
    const float s = std::sin(theta), c = std::cos(theta);
    api.FPDFPageObj_Transform(object, c, s, -s, c, 0, 0);
  }
  api.FPDFPageObj_Transform(object, 1, 0, 0, 1, x, y);
}

records::PageRect quad_bounds(const fpdf::QuadPoints& q) {
  return records::PageRect{std::min({q.x1, q.x2, q.x3, q.x4}), std::min({q.y1, q.y2, q.y3, q.y4}),
                           std::max({q.x1, q.x2, q.x3, q.x4}), std::max({q.y1, q.y2, q.y3, q.y4})};
}

std::optional<records::PageRect> object_bounds(fpdf::PAGEOBJECT object) {
  const auto& api = fpdf::pdfium();
  const int type = api.FPDFPageObj_GetType(object);
  if (type == fpdf::kTextObject || type == fpdf::kImageObject) {
    fpdf::QuadPoints q{};
    if (!api.FPDFPageObj_GetRotatedBounds(object, &q)) return std::nullopt;
    return quad_bounds(q);
  }
  float left = 0, bottom = 0, right = 0, top = 0;
  if (!api.FPDFPageObj_GetBounds(object, &left, &bottom, &right, &top)) return std::nullopt;
  return records::PageRect{left, bottom, right, top};
}

ObjectSelection select_objects(PageWork& work) {
  const auto& api = fpdf::pdfium();
  ObjectSelection selection;
  CharFlags rewritten(work.chars.size(), false);
  std::vector<PlacedText> originals;  // the objects to rewrite, in page order
  std::vector<PlacedText> copies;     // text objects without characters of their own
  for (int i = 0;; ++i) {
    fpdf::PAGEOBJECT object = api.FPDFPage_GetObject(work.page, i);
    if (object == nullptr) break;
    const auto bounds = object_bounds(object);
    if (!bounds) continue;
    const int type = api.FPDFPageObj_GetType(object);
    const auto index = static_cast<std::size_t>(i);
    // A picture is blacked only under the zones it does not hide.
    if (type == fpdf::kImageObject) {
      if (under_a_zone(work.picture_zone_rects, *bounds)) selection.images.push_back(index);
      continue;
    }
    if (!under_a_zone(work.zone_rects, *bounds)) continue;
    if (type != fpdf::kTextObject) continue;
    const std::span<const std::size_t> chars = work.object_chars.of(object);
    if (chars.empty()) {
      if (auto placed = placed_text(object, index, *bounds)) copies.push_back(*placed);
      continue;
    }
    if (!holds_removed(chars, work.removed)) continue;
    for (std::size_t c : chars)
      if (c < rewritten.size()) rewritten[c] = true;
    TextRewrite rewrite;
    rewrite.chars.assign(chars.begin(), chars.end());
    rewrite.object_index = index;
    read_look(object, rewrite);
    if (auto placed = placed_text(object, index, *bounds)) {
      placed->rewrite = selection.rewrites.size();
      originals.push_back(*placed);
    }
    selection.rewrites.push_back(std::move(rewrite));
  }

  // A copy drawn after a rewritten object draws the same removed
  // characters: it is written back like its original, in its own place.
  for (const PlacedText& copy : copies) {
    const auto original = std::ranges::find_if(originals.rbegin(), originals.rend(), [&](const PlacedText& o) {
      return o.index < copy.index && same_drawing(copy, o);
    });
    if (original == originals.rend()) continue;
    TextRewrite rewrite = selection.rewrites[original->rewrite];
    rewrite.object_index = copy.index;
    rewrite.shift = {copy.x - original->x, copy.y - original->y};
    read_look(copy.object, rewrite);
    selection.rewrites.push_back(std::move(rewrite));
  }

  // Glyphs under a replacement text have no characters of their own in the
  // text layer: those of the text stand for them all, and are given to the
  // sequence's first object. When some of them go, the rest of the sequence
  // (the second half of a hyphenated name) goes with them.
  std::vector<std::size_t> losing;
  for (const TextRewrite& r : selection.rewrites) losing.push_back(r.object_index);
  const auto replaced = drop_texts_of_marks_over_removed_glyphs(work, losing);
  if (!replaced.empty()) {
    for (int i = 0;; ++i) {
      fpdf::PAGEOBJECT object = api.FPDFPage_GetObject(work.page, i);
      if (object == nullptr) break;
      const auto index = static_cast<std::size_t>(i);
      if (api.FPDFPageObj_GetType(object) != fpdf::kTextObject || !work.object_chars.of(object).empty() ||
          std::ranges::find(losing, index) != losing.end() || !carries_any(object, replaced))
        continue;
      TextRewrite rewrite;  // no character to write back: the object goes
      rewrite.object_index = index;
      selection.rewrites.push_back(std::move(rewrite));
    }
  }

  std::size_t out_of_reach = 0;
  for (std::size_t i = 0; i < work.removed.size(); ++i)
    if (work.removed[i] && !rewritten[i]) ++out_of_reach;
  if (out_of_reach > 0)
    work.warn(fmt::format("Page {} : {} caractère(s) sensible(s) se trouvent dans un bloc imbriqué non réécrit ; ils "
                          "sont recouverts mais la vérification dira s'ils subsistent.",
                          work.page_number(), out_of_reach));
  return selection;
}

void sort_text_rewrites(std::vector<TextRewrite>& rewrites) {
  std::ranges::stable_sort(rewrites, [](const TextRewrite& a, const TextRewrite& b) {
    return a.object_index > b.object_index;
  });
}

std::vector<std::vector<std::size_t>> text_runs(std::span<const std::size_t> object_chars,
                                                std::span<const PageChar> chars, const CharFlags& removed) {
  std::vector<std::vector<std::size_t>> runs;
  std::vector<std::size_t> current;
  const auto close = [&] {
    if (!current.empty()) runs.push_back(std::move(current));
    current.clear();
  };
  for (std::size_t i : object_chars) {
    // A blank that the engine inserted is no glyph of the object: only real
    // characters are written back, each run from its own first origin. A
    // glyph without a Unicode value reads as U+0000, which would end the new
    // object's text right there and lose the rest of the run.
    const bool dropped = i >= chars.size() || (i < removed.size() && removed[i]) || chars[i].generated ||
                         !chars[i].origin || unwritable(chars[i]);
    if (dropped) {
      close();
      continue;
    }
    current.push_back(i);
  }
  close();
  std::erase_if(runs, [&](const std::vector<std::size_t>& run) { return blank_run(run, chars); });
  return runs;
}

std::vector<float> run_positions(std::span<const std::size_t> run, std::span<const PageChar> chars) {
  std::vector<float> positions;
  if (run.size() < 2) return positions;
  const PageChar& first = chars[run[0]];
  const float theta = page_space_radians(first.angle);
  const float s = std::sin(theta), c = std::cos(theta);
  positions.reserve(run.size() - 1);
  for (std::size_t k = 1; k < run.size(); ++k) {
    const Point& p = *chars[run[k]].origin;
    positions.push_back(c * (p.x - first.origin->x) + s * (p.y - first.origin->y));
  }
  return positions;
}

namespace {

// A run as it is to be written: its text, where and how.
struct RunToWrite {
  std::string content;
  const PageChar* first = nullptr;
  std::vector<float> positions;  // empty when the text and the run differ in length
  const TextRewrite* rewrite = nullptr;
};

RunToWrite run_to_write(const std::vector<std::size_t>& run, std::span<const PageChar> chars,
                        const TextRewrite& rewrite) {
  RunToWrite out;
  out.first = &chars[run.front()];
  out.rewrite = &rewrite;
  // The engine reads the hyphen that ends a line as U+0002; the glyph drawn is a hyphen.
  for (std::size_t i : run) out.content += chars[i].text == "\x02" ? std::string("-") : chars[i].text;
  if (run.size() >= 2 && text::char_count(out.content) == run.size()) out.positions = run_positions(run, chars);
  return out;
}

std::expected<ObjectHandle, std::string> text_object(fpdf::DOCUMENT document, fpdf::FONT font,
                                                     const RunToWrite& run) {
  const auto& api = fpdf::pdfium();
  const float size = run.first->size > 0 ? run.first->size : 10.0f;
  ObjectHandle object(api.FPDFPageObj_CreateTextObj(document, font, size));
  if (!object) return std::unexpected(step_error("Création texte"));
  const auto wide = wide_text(run.content);
  if (!api.FPDFText_SetText(object.get(), wide.data())) return std::unexpected(step_error("Création texte"));
  if (!run.positions.empty())
    (void)api.FPDFText_SetPositions(object.get(), run.positions.data(), run.positions.size());
  // Invisible text (a scan's text layer) stays invisible; -1 keeps the default.
  (void)api.FPDFTextObj_SetTextRenderMode(object.get(), run.rewrite->render_mode);
  const auto& [r, g, b, a] = run.rewrite->fill_colour;
  (void)api.FPDFPageObj_SetFillColor(object.get(), r, g, b, a);
  place_object(object.get(), run.first->angle, run.first->origin->x + run.rewrite->shift[0],
               run.first->origin->y + run.rewrite->shift[1]);
  return object;
}

// The object's own font, kept for its runs when the engine can write them
// back in it: the glyphs keep their look and their advances. A Type 3 font
// (embedded, yet without a font program) is one the engine cannot write.
fpdf::FONT own_font(fpdf::PAGEOBJECT object) {
  const auto& api = fpdf::pdfium();
  fpdf::FONT font = api.FPDFTextObj_GetFont(object);
  if (font == nullptr) return nullptr;
  std::size_t length = 0;
  if (api.FPDFFont_GetIsEmbedded(font) == 1 && (!api.FPDFFont_GetFontData(font, nullptr, 0, &length) || length == 0))
    return nullptr;
  return font;
}

std::string without_blanks(std::string_view text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t begin = at;
    const char32_t c = text::next_code_point(text, at);
    if (!text::is_white_space(c)) out.append(text.substr(begin, at - begin));
  }
  return out;
}

// What the engine reads of each of `objects`, blanks left out: the
// characters of the text page that belong to it, in their order, which is
// FPDFTextObj_GetText's reading apart from the spaces and line breaks it
// adds. One pass for the page: asking object by object scans the whole page
// each time.
template <class Objects>
std::unordered_map<fpdf::PAGEOBJECT, std::string> object_texts(fpdf::TEXTPAGE text_page, const Objects& objects) {
  const auto& api = fpdf::pdfium();
  std::unordered_map<fpdf::PAGEOBJECT, std::string> texts;
  for (const auto& [object, run] : objects) texts.try_emplace(object);
  auto lock = fpdf::lock_engine();  // once for the page, not per character
  const int count = api.FPDFText_CountChars.unlocked(text_page);
  for (int i = 0; i < count; ++i) {
    fpdf::PAGEOBJECT object = api.FPDFText_GetTextObject.unlocked(text_page, i);
    if (object == nullptr) continue;
    const auto text = texts.find(object);
    if (text == texts.end()) continue;
    const char32_t code = api.FPDFText_GetUnicode.unlocked(text_page, i);
    if (code != 0) append_engine_char(text->second, code);
  }
  return texts;
}

}  // namespace

std::expected<void, std::string> rewrite_text_objects(PageWork& work, std::vector<TextRewrite> rewrites) {
  const auto& api = fpdf::pdfium();
  // From the highest index down: removing and inserting at one index never
  // moves the objects still to be rewritten.
  sort_text_rewrites(rewrites);
  bool warned_font = false;
  // The runs set in their object's own font, read back once all are written.
  std::vector<std::pair<fpdf::PAGEOBJECT, RunToWrite>> in_own_font;

  const auto fallback_font = [&](const RunToWrite& run) {
    const PageChar& first = *run.first;
    const auto& family = first.serif ? work.fonts->serif : work.fonts->sans;
    const unsigned style = (first.italic ? 2u : 0u) + (first.bold ? 1u : 0u);
    if (standard_fonts_can_write(run.content)) return family[style];
    fpdf::FONT unicode = work.fonts->unicode ? work.fonts->unicode->font(first.serif, style) : nullptr;
    if (unicode != nullptr) return unicode;
    if (!warned_font) {
      warned_font = true;
      const auto missing = work.fonts->unicode ? work.fonts->unicode->missing() : std::nullopt;
      work.warn(fmt::format("Page {} : police introuvable ({}) ; des caractères du texte réécrit sont remplacés "
                            "par d'autres.",
                            work.page_number(), missing.value_or(dejavu_file(first.serif, style))));
    }
    return family[style];
  };

  for (const TextRewrite& rewrite : rewrites) {
    const auto runs = text_runs(rewrite.chars, work.chars, work.removed);

    fpdf::PAGEOBJECT old = api.FPDFPage_GetObject(work.page, static_cast<int>(rewrite.object_index));
    if (old == nullptr) return std::unexpected(step_error("Suppression objet"));
    // The new objects are made while the old one still holds its font.
    fpdf::FONT own = own_font(old);
    std::vector<std::pair<ObjectHandle, RunToWrite>> made;
    for (const auto& run : runs) {
      RunToWrite to_write = run_to_write(run, work.chars, rewrite);
      auto object = text_object(work.document, own != nullptr ? own : fallback_font(to_write), to_write);
      if (!object) return std::unexpected(object.error());
      made.emplace_back(std::move(*object), std::move(to_write));
    }
    if (!api.FPDFPage_RemoveObject(work.page, old)) return std::unexpected(step_error("Suppression objet"));
    api.FPDFPageObj_Destroy(old);
    ++work.report->text_objects_rewritten;

    // Last run first, each at the same index: they end in reading order.
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
      fpdf::PAGEOBJECT placed = it->first.get();
      if (!insert_object_at(work.page, rewrite.object_index, std::move(it->first)))
        return std::unexpected(step_error("Insertion texte"));
      if (own != nullptr) in_own_font.emplace_back(placed, std::move(it->second));
    }
  }
  if (in_own_font.empty()) return {};

  // A font without a way back from Unicode to its codes writes other
  // glyphs; such runs are written again in a font of ours.
  TextPageHandle text_page(api.FPDFText_LoadPage(work.page));
  if (!text_page) return std::unexpected(step_error("Texte"));
  std::vector<std::pair<fpdf::PAGEOBJECT, const RunToWrite*>> misread;
  const auto read_back = object_texts(text_page.get(), in_own_font);
  for (const auto& [object, run] : in_own_font)
    if (without_blanks(read_back.at(object)) != without_blanks(run.content)) misread.emplace_back(object, &run);
  text_page.reset();
  for (const auto& [object, run] : misread) {
    int index = 0;
    for (fpdf::PAGEOBJECT at = api.FPDFPage_GetObject(work.page, 0); at != object;
         at = api.FPDFPage_GetObject(work.page, ++index))
      if (at == nullptr) return std::unexpected(step_error("Suppression objet"));
    auto again = text_object(work.document, fallback_font(*run), *run);
    if (!again) return std::unexpected(again.error());
    if (!api.FPDFPage_RemoveObject(work.page, object)) return std::unexpected(step_error("Suppression objet"));
    api.FPDFPageObj_Destroy(object);
    if (!insert_object_at(work.page, static_cast<std::size_t>(index), std::move(*again)))
      return std::unexpected(step_error("Insertion texte"));
  }
  return {};
}

std::expected<void, std::string> write_invisible_text(PageWork& work) {
  const auto& api = fpdf::pdfium();
  TextRewrite rewrite;
  rewrite.render_mode = 3;
  for (std::size_t i = 0; i < work.chars.size(); ++i) rewrite.chars.push_back(i);
  for (const auto& run : text_runs(rewrite.chars, work.chars, work.removed)) {
    const RunToWrite to_write = run_to_write(run, work.chars, rewrite);
    const PageChar& first = *to_write.first;
    const auto& family = first.serif ? work.fonts->serif : work.fonts->sans;
    const unsigned style = (first.italic ? 2u : 0u) + (first.bold ? 1u : 0u);
    fpdf::FONT font = family[style];
    if (!standard_fonts_can_write(to_write.content) && work.fonts->unicode != nullptr)
      if (fpdf::FONT unicode = work.fonts->unicode->font(first.serif, style)) font = unicode;
    auto object = text_object(work.document, font, to_write);
    if (!object) return std::unexpected(object.error());
    api.FPDFPage_InsertObject(work.page, object->release());
  }
  return {};
}

}  // namespace vq::pdf
