/*
 * Reads a page's characters from the PDF text layer, with box, origin, font style, size and angle,
 * and turns to OCR when the layer draws nothing although the page has objects. page_chars loads
 * the layer and hands it to chars_from_layer, which makes that choice and reports which source was
 * used. Extraction holds the engine lock throughout, so its engine calls are the unlocked ones.
 * The check for an unreadable layer is separate and plays no part in the choice.
 */
#include "text_layer/page_chars.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "ocr/ocr.h"
#include "text_layer/blank_text.h"
#include "vq/text/errors.h"
#include "vq/text/unicode.h"

namespace vq::pdf {
namespace {

// Font-descriptor flag bits (ISO 32000-1, table 123).
constexpr int kDefinedFlags = 0x7006F;
constexpr int kSerifFlag = 0x2;
constexpr int kItalicFlag = 0x40;
constexpr int kForceBoldFlag = 0x40000;
constexpr float kDegreesPerRadian = 57.29578f;

std::string lower_font_name(std::string_view raw) {
  while (!raw.empty() && raw.back() == '\0') raw.remove_suffix(1);
  // A name that is not valid UTF-8 becomes empty, which leaves the style to the flags and the
  // weight.
  if (!text::is_valid_utf8(raw)) return {};
  return text::to_lower(raw);
}

bool contains(std::string_view haystack, std::string_view needle) {
  return haystack.find(needle) != std::string_view::npos;
}

// The font's raw name and flags; the name is empty when the engine has none.
// Requires: the engine call lock is held.
std::string font_info(const fpdf::Api& api, fpdf::TEXTPAGE text_page, int index, int& flags) {
  // Names that fit are read in one call; a longer one is asked for again with a buffer of the
  // reported size. That size counts the terminating zero, which lower_font_name strips.
  char small[128];
  flags = 0;
  unsigned long needed = api.FPDFText_GetFontInfo.unlocked(text_page, index, small, sizeof small, &flags);
  if (needed == 0) return {};
  if (needed <= sizeof small) return std::string(small, needed);
  std::string name(needed, '\0');
  needed = api.FPDFText_GetFontInfo.unlocked(text_page, index, name.data(), name.size(), &flags);
  if (needed != name.size()) return {};
  return name;
}

}  // namespace

bool has_drawn_text(const std::vector<PageChar>& chars) {
  return std::ranges::any_of(chars, [](const PageChar& c) { return !c.generated && !is_blank_text(c.text); });
}

FontStyle font_style(std::string_view lowered_name, int flags, int weight) {
  flags &= kDefinedFlags;
  FontStyle style;
  // A weight of 600 is bold and 599 is not. -1 says nothing by itself, but any other negative
  // weight counts as bold.
  style.bold = (weight != -1 && (weight < 0 || weight > 599)) || contains(lowered_name, "bold") ||
               contains(lowered_name, "black") || (flags & kForceBoldFlag) != 0;
  style.italic = (flags & kItalicFlag) != 0 || contains(lowered_name, "italic") || contains(lowered_name, "oblique");
  // "sans-serif" contains "serif" too, so that match counts only without "sans".
  style.serif = (flags & kSerifFlag) != 0 || contains(lowered_name, "times") ||
                (contains(lowered_name, "serif") && !contains(lowered_name, "sans"));
  return style;
}

std::vector<PageChar> extract_page_chars(fpdf::TEXTPAGE text_page) {
  const auto& api = fpdf::pdfium();
  // One lock for the page rather than ten per character: a page holds
  // thousands of them, and the lock was a good part of reading them.
  auto lock = fpdf::lock_engine();
  const int count = api.FPDFText_CountChars.unlocked(text_page);
  std::vector<PageChar> chars;
  // The engine gives a negative count on failure, which reads here as a page without characters.
  if (count < 1) return chars;
  chars.reserve(static_cast<std::size_t>(count));

  // Neighbouring characters nearly always share a font: lower-case a name once.
  std::string last_raw_name, last_lowered;
  // The font's name, flags and weight are those of the character's text
  // object: its style is worked out once per object, not per character.
  fpdf::PAGEOBJECT styled_object = nullptr;
  FontStyle object_style;
  // The engine's font size of a character is its text object's, and its
  // angle follows from two entries of its matrix: each is asked again only
  // when what it comes from changes.
  fpdf::PAGEOBJECT sized_object = nullptr;
  double object_font_size = 0;
  bool angled = false;
  std::uint32_t angle_a = 0, angle_c = 0;
  float matrix_angle = 0;
  for (int i = 0; i < count; ++i) {
    PageChar c;
    append_engine_char(c.text, api.FPDFText_GetUnicode.unlocked(text_page, i));

    c.generated = api.FPDFText_IsGenerated.unlocked(text_page, i) == 1;
    if (!c.generated) {
      fpdf::RectF r{};
      // The edges are sorted so that x0 <= x1 and y0 <= y1 whichever way round the engine gives
      // them. When the call fails, the character has no box.
      if (api.FPDFText_GetLooseCharBox.unlocked(text_page, i, &r))
        c.box = records::PageRect{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                                  std::max(r.top, r.bottom)};
    }
    double ox = 0, oy = 0;
    if (api.FPDFText_GetCharOrigin.unlocked(text_page, i, &ox, &oy))
      c.origin = Point{static_cast<float>(ox), static_cast<float>(oy)};

    fpdf::PAGEOBJECT object = api.FPDFText_GetTextObject.unlocked(text_page, i);
    // A null object identifies nothing, so two characters without one may differ in font and each
    // is asked anew.
    if (object == nullptr || object != styled_object) {
      int flags = 0;
      std::string raw = font_info(api, text_page, i, flags);
      // Different objects often use the same font, so the lowered name outlives a change of
      // object.
      if (raw != last_raw_name) {
        last_lowered = lower_font_name(raw);
        last_raw_name = std::move(raw);
      }
      object_style = font_style(last_lowered, flags, api.FPDFText_GetFontWeight.unlocked(text_page, i));
      styled_object = object;
    }
    const FontStyle& style = object_style;
    c.bold = style.bold;
    c.italic = style.italic;
    c.serif = style.serif;

    fpdf::Matrix m{};
    const bool has_matrix = api.FPDFText_GetMatrix.unlocked(text_page, i, &m) != 0;
    // The matrix's vertical scale turns the font size into the drawn one: 12 with a scale of 1.5
    // gives 18. Without a matrix the size is 0.
    const float d = has_matrix ? m.d : 0.0f;
    double font_size = 0;
    if (object != nullptr && object == sized_object) {
      font_size = object_font_size;
    } else {
      font_size = api.FPDFText_GetFontSize.unlocked(text_page, i);
      sized_object = object;
      object_font_size = font_size;
    }
    c.size = static_cast<float>(font_size) * d;

    // Comparing bits lets a repeated NaN match itself, which a float comparison would refuse.
    const std::uint32_t a_bits = std::bit_cast<std::uint32_t>(m.a);
    const std::uint32_t c_bits = std::bit_cast<std::uint32_t>(m.c);
    if (!has_matrix || !angled || a_bits != angle_a || c_bits != angle_c) {
      matrix_angle = api.FPDFText_GetCharAngle.unlocked(text_page, i);
      // An angle read without a matrix has no entries to be recognised by, so it is not reused for
      // the next character.
      angled = has_matrix;
      angle_a = a_bits;
      angle_c = c_bits;
    }
    const float angle = matrix_angle * kDegreesPerRadian;
    // Negative angles become 0, and so do negative zero and the engine's -1 for failure.
    c.angle = std::signbit(angle) ? 0.0f : angle;
    chars.push_back(std::move(c));
  }
  return chars;
}

std::expected<std::vector<PageChar>, std::string> text_layer_chars(const PdfPage& page) {
  TextPageHandle text_page(fpdf::pdfium().FPDFText_LoadPage(page.get()));
  if (!text_page) return std::unexpected(text::step_error("Lecture du texte", fpdf::engine_error_text(fpdf::kErrUnknown)));
  return extract_page_chars(text_page.get());
}

bool maps_to_no_text(std::string_view text) {
  if (text.empty()) return false;
  std::size_t pos = 0;
  // Only the first code point is judged, even if the text holds more.
  const char32_t c = text::next_code_point(text, pos);
  if (c == U'\u0002' || c == U'\t' || c == U'\r' || c == U'\n') return false;
  // These are control characters, the private-use ranges, where a code has no agreed meaning, and
  // the replacement character.
  return c < 0x20 || (c >= 0x7F && c < 0xA0) || (c >= 0xE000 && c <= 0xF8FF) || c >= 0xF0000 || c == 0xFFFD;
}

bool text_layer_unreadable(std::span<const PageChar> layer) {
  std::size_t run = 0;
  bool all_unmapped = true;
  for (const PageChar& c : layer) {
    const bool ends_word = c.generated || is_blank_text(c.text);
    if (ends_word) {
      // One word of three or more characters, all unmapped, condemns the layer. Shorter runs do
      // not count, nor does a word with a single readable character.
      if (run >= 3 && all_unmapped) return true;
      run = 0;
      all_unmapped = true;
      continue;
    }
    // The engine's line-end hyphen mark says nothing either way.
    if (c.text == "\x02") continue;
    ++run;
    all_unmapped = all_unmapped && maps_to_no_text(c.text);
  }
  // The last word may end with the layer, with no blank after it to trigger the check above.
  return run >= 3 && all_unmapped;
}

bool needs_ocr(const std::vector<PageChar>& layer, const PdfPage& page) {
  // The object count spares an empty page the cost of OCR.
  return !has_drawn_text(layer) && fpdf::pdfium().FPDFPage_CountObjects(page.get()) != 0;
}

std::expected<PageChars, std::string> chars_from_layer(PdfEngine& engine, std::uint64_t document_key,
                                                       const PdfPage& page, std::uint16_t page_index,
                                                       std::vector<PageChar> layer) {
  if (!needs_ocr(layer, page)) return PageChars{std::move(layer), false};

  auto recognised = ocr_page(engine, document_key, page, page_index);
  if (!recognised) return std::unexpected(recognised.error());
  // The flag tells the caller that these characters come from OCR and not from the layer.
  return PageChars{std::move(*recognised), true};
}

std::expected<PageChars, std::string> page_chars(PdfEngine& engine, std::uint64_t document_key,
                                                 const PdfPage& page, std::uint16_t page_index) {
  auto layer = text_layer_chars(page);
  // A text layer that fails to load is an error; OCR is not tried in its place.
  if (!layer) return std::unexpected(layer.error());
  return chars_from_layer(engine, document_key, page, page_index, std::move(*layer));
}

}  // namespace vq::pdf
